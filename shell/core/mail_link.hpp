#pragma once
// A mailto: URL is handed to a mail program, which turns it into a message ready to send. Only
// what an ordinary message holds may come through: addresses, a subject and a body.
#include <string_view>

namespace shell::detail {

// True for a mailto: URL (`text` whole, its scheme already known) read by RFC 6068 with at most
// one "?", whose header fields are all "name=value" with a name of to, cc, bcc, subject or body in
// any letter case, whose addresses hold no "?" or "&" once decoded, and with no CR, LF or NUL
// outside the body. An empty query ("mailto:a@x?") or an empty field ("&&") is not RFC 6068 and
// is refused. Read again after decoding the text whole, as some mail programs do, no field may
// be one that takes in a file (attach, attachment, insert), and no value but the body may start
// a header line once decoded again.
bool plain_mail_link(std::string_view text);

}  // namespace shell::detail
