// Splits a constructor string such as "https://*.example.com:8080/a/:b?q#h" into per-component
// pattern strings. It works on lenient tokens, so separators inside groups, names and regular
// expressions ("{...}", ":name", "(...)") never split a component.
#include "url_pattern_constructor.hpp"

#include "url_pattern_canonicalize.hpp"
#include "url_pattern_component.hpp"
#include "url_pattern_tokenizer.hpp"

namespace kurl::detail {
namespace {

// Init and Authority store no component, as field() gives nullptr for both: Authority only looks
// ahead for "@" and then rewinds into Username or Hostname, and Done ends the loop.
enum class State {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done,
};

// Walks the tokens once, keeping the state of the component being read; each change_state saves
// the text from component_start_ up to the current token into that component's field. run moves
// result_ out, so a parser serves one run.
class ConstructorStringParser {
  public:
    explicit ConstructorStringParser(std::string_view input)
        : input_(input), tokens_(tokenize(input, TokenizePolicy::Lenient)) {}

    UrlPatternInit run() {
        while (index_ < tokens_.size()) {
            // Each token normally advances index_ by one; change_state and rewind zero this so the
            // loop next reads the token they leave index_ at.
            increment_ = 1;
            if (tokens_[index_].type == TokenType::End) {
                if (state_ == State::Init) {
                    // No protocol: a relative pattern, starting at whichever component it names.
                    rewind();
                    if (is_hash_prefix()) {
                        change_state(State::Hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::Search, 1);
                    } else {
                        // Skip 0 keeps the first token, so for "/a/:b" the whole input becomes the
                        // pathname.
                        change_state(State::Pathname, 0);
                    }
                    index_ += increment_;
                    continue;
                }
                if (state_ == State::Authority) {
                    // No "@" found: it was all host.
                    rewind_and_set_state(State::Hostname);
                    index_ += increment_;
                    continue;
                }
                // Saves the last component; going to Done fills no skipped components, so the ones
                // after it stay absent.
                change_state(State::Done, 0);
                break;
            }
            if (tokens_[index_].type == TokenType::Open) {
                ++group_depth_;
                index_ += increment_;
                continue;
            }
            // Inside a group only a Close token goes further: it lowers the depth and reaches
            // step, where as a Close token it is no separator.
            if (group_depth_ > 0) {
                if (tokens_[index_].type == TokenType::Close) {
                    --group_depth_;
                } else {
                    index_ += increment_;
                    continue;
                }
            }
            step();
            index_ += increment_;
        }
        return std::move(result_);
    }

  private:
    void step() {
        switch (state_) {
            case State::Init:
                // Goes back to the start to read the same text again as the protocol, now that a
                // ":" shows there is one.
                if (is_char(index_, ":")) rewind_and_set_state(State::Protocol);
                break;
            case State::Protocol:
                if (is_char(index_, ":")) {
                    // Must come before change_state moves index_, since the protocol text ends at
                    // this ":" token; compile_component may throw PatternError here.
                    compute_protocol_matches_special_scheme();
                    State next = State::Pathname;
                    int skip = 1;
                    if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
                        next = State::Authority;
                        skip = 3;
                    } else if (protocol_is_special_) {
                        next = State::Authority;
                    }
                    change_state(next, skip);
                }
                break;
            case State::Authority:
                // An "@" before any "/", "?" or "#" means credentials; rewinding reads the
                // authority again from its start in the matching state.
                if (is_char(index_, "@")) {
                    rewind_and_set_state(State::Username);
                } else if (is_char(index_, "/") || is_search_prefix() || is_hash_prefix()) {
                    rewind_and_set_state(State::Hostname);
                }
                break;
            case State::Username:
                if (is_char(index_, ":")) {
                    change_state(State::Password, 1);
                } else if (is_char(index_, "@")) {
                    change_state(State::Hostname, 1);
                }
                break;
            case State::Password:
                if (is_char(index_, "@")) change_state(State::Hostname, 1);
                break;
            case State::Hostname:
                // The bracket depth keeps the colons of an IPv6 literal such as "[::1]:8080" from
                // starting the port; only the ":" after "]" does.
                if (is_char(index_, "[")) {
                    ++ipv6_bracket_depth_;
                } else if (is_char(index_, "]")) {
                    --ipv6_bracket_depth_;
                } else if (is_char(index_, ":") && ipv6_bracket_depth_ == 0) {
                    change_state(State::Port, 1);
                } else if (is_char(index_, "/")) {
                    // Skip 0 leaves the "/" as the first character of the pathname.
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Port:
                if (is_char(index_, "/")) {
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Pathname:
                if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Search:
                if (is_hash_prefix()) change_state(State::Hash, 1);
                break;
            case State::Hash:
            case State::Done:
                break;
        }
    }

    std::optional<std::string>* field(State state) {
        switch (state) {
            case State::Protocol:
                return &result_.protocol;
            case State::Username:
                return &result_.username;
            case State::Password:
                return &result_.password;
            case State::Hostname:
                return &result_.hostname;
            case State::Port:
                return &result_.port;
            case State::Pathname:
                return &result_.pathname;
            case State::Search:
                return &result_.search;
            case State::Hash:
                return &result_.hash;
            default:
                return nullptr;
        }
    }

    // Saves the component being left, fills in the components jumped over, then moves index_ past
    // the separator by skip and starts the next component there.
    void change_state(State next, std::size_t skip) {
        if (auto* target = field(state_)) *target = make_component_string();
        if (state_ != State::Init && next != State::Done) {
            // Components skipped on the way to a later one are empty rather than wildcards:
            // "https://a.test#top" matches only the root path, without a query.
            const bool from_before_host = state_ == State::Protocol || state_ == State::Authority ||
                                          state_ == State::Username || state_ == State::Password;
            const bool from_before_path =
                from_before_host || state_ == State::Hostname || state_ == State::Port;
            // A non-special "foo:x" goes from Protocol straight to Pathname, so hostname becomes
            // "".
            if (from_before_host &&
                (next == State::Port || next == State::Pathname || next == State::Search ||
                 next == State::Hash) &&
                !result_.hostname) {
                result_.hostname = "";
            }
            if (from_before_path && (next == State::Search || next == State::Hash) &&
                !result_.pathname) {
                result_.pathname = protocol_is_special_ ? "/" : "";
            }
            if ((from_before_path || state_ == State::Pathname) && next == State::Hash &&
                !result_.search) {
                result_.search = "";
            }
        }
        state_ = next;
        index_ += skip;
        component_start_ = index_;
        increment_ = 0;
    }

    void rewind() {
        // Back to the first token of the current component, so the tokens already passed are read
        // again under the new state.
        index_ = component_start_;
        increment_ = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    const Token& safe_token(std::size_t index) const {
        // Past the end it gives the last token, so lookahead such as index_ + 2 in step never
        // reads out of range.
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    // A separator character that is not pattern syntax.
    bool is_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        // Checks the text first, then accepts only the three plain character kinds; a token of any
        // other type with the same text is not a separator.
        if (token.value != value) return false;
        return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
               token.type == TokenType::InvalidChar;
    }

    bool is_hash_prefix() const { return is_char(index_, "#"); }

    // A "?" is a modifier after a group and the start of the query anywhere else.
    bool is_search_prefix() const {
        if (is_char(index_, "?")) return true;
        // A "?" of another token type starts the query unless it follows a name, regexp, group
        // close or "*", where it is a modifier: in ":id?" it makes the name optional.
        if (tokens_[index_].value != "?") return false;
        if (index_ == 0) return true;
        TokenType previous = safe_token(index_ - 1).type;
        return previous != TokenType::Name && previous != TokenType::Regexp &&
               previous != TokenType::Close && previous != TokenType::Asterisk;
    }

    std::string make_component_string() const {
        // Token index fields are offsets into input_, so the text runs from the component's first
        // token up to, but not including, the current one.
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[index_].index;
        return std::string(input_.substr(start, end - start));
    }

    void compute_protocol_matches_special_scheme() {
        const auto protocol =
            compile_component(make_component_string(), canonicalize_protocol, PatternOptions{});
        protocol_is_special_ = matches_special_scheme(protocol);
    }

    // A view, not a copy: the input must outlive the parser, since make_component_string cuts from
    // it.
    std::string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    // Depth of Open tokens not yet closed; while above zero, separators are ignored.
    int group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    // Set at the protocol's ":"; it sends a protocol without "//" to Authority and makes a skipped
    // pathname "/" rather than "".
    bool protocol_is_special_ = false;
    State state_ = State::Init;
};

}  // namespace

UrlPatternInit parse_constructor_string(std::string_view input, bool default_port_for_host) {
    UrlPatternInit result = ConstructorStringParser(input).run();
    // A host without a port means its default port, not any port.
    if (default_port_for_host && result.hostname && !result.port) result.port = "";
    return result;
}

}  // namespace kurl::detail
