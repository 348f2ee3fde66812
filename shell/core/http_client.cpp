/*
 * Performs GET through libcurl with one easy handle per hop and follows redirects itself. http_get
 * checks every URL with parse_update_url, calls get_once with the time left, and repeats on a 3xx
 * Location, allowing five redirects. In get_once, on_body decides from the first chunk whether the
 * body is kept, then streams it to the sink or the response within max_body, while on_progress
 * polls abandoned. Headers other than Accept are dropped once a redirect leaves the first URL's
 * scheme and host.
 */
#include "http_client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>

#include "update_url.hpp"

namespace shell::detail {

namespace {

constexpr int kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;

void init_curl_once() {
    static std::once_flag once;
    // curl_global_init must run once before any handle is made, and not concurrently; call_once
    // ensures both.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// One hop: what the write callback learns and keeps.
struct Transfer {
    CURL* curl = nullptr;
    const HttpRequest* request = nullptr;
    HttpResponse response;
    bool status_known = false;
    bool keep_body = false;
    bool too_large = false;
    std::optional<Error> sink_error;
    std::size_t received = 0;
    std::optional<std::uint64_t> total;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Headers are complete by the first body chunk, so status and Content-Length are read here
    // once. Without an announced length, total stays empty.
    if (!t.status_known) {
        t.status_known = true;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
        t.keep_body = is_success(t.response.status);
        curl_off_t announced = -1;
        if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced >= 0) {
            t.total = static_cast<std::uint64_t>(announced);
        }
    }
    // The body of a redirect or an error answer is of no use; stopping here ends the transfer.
    if (!t.keep_body) return 0;
    // A max_body of 0 means no limit. With 1000, having 900 received plus a 200-byte chunk makes
    // 1100, which fails; exactly 1000 is accepted.
    if (t.request->max_body && t.received + length > t.request->max_body) {
        t.too_large = true;
        return 0;
    }
    t.received += length;
    if (t.request->sink) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        if (auto stored = t.request->sink({bytes, length}); !stored) {
            t.sink_error = stored.error();
            return 0;
        }
    } else {
        t.response.body.insert(t.response.body.end(), data, data + length);
    }
    if (t.request->on_chunk) t.request->on_chunk(length, t.total);
    return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& t = *static_cast<Transfer*>(user);
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
    return t.request->abandoned() ? 1 : 0;
}

constexpr const char* kAbandoned = "the request was abandoned";

struct Hop {
    HttpResponse response;
    std::optional<std::string> location;  // a redirect's absolute target
};

// `time_left`: 0 for no limit.
Result<Hop> get_once(const HttpRequest& request, const std::string& url,
                     const std::map<std::string, std::string>& headers,
                     std::chrono::milliseconds time_left) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return make_error("cannot start an HTTP request");
    std::unique_ptr<curl_slist, SlistDeleter> header_list;
    for (const auto& [name, value] : headers) {
        const std::string line = name + ": " + value;
        // Appending usually returns the same head pointer. The release is what stops reset from
        // freeing the list it is about to keep. On failure the old list is untouched and still
        // owned.
        curl_slist* appended = curl_slist_append(header_list.get(), line.c_str());
        if (!appended) return make_error("cannot start an HTTP request");
        (void)header_list.release();
        header_list.reset(appended);
    }
    // libcurl writes into this buffer during perform, so it must outlive the call.
    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.curl = curl.get();
    transfer.request = &request;

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by hand so that each target is checked like the first URL.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Stops libcurl from using signals, for example for DNS timeouts, which is needed when other
    // threads run.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Together with LOW_SPEED_TIME, aborts a transfer that stays under one byte per second for 60
    // seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    if (time_left.count() > 0) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count()));
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // The progress callback is installed only when there is something to poll.
    if (request.abandoned) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }

    const CURLcode code = curl_easy_perform(c);
    // Each of these stops surfaces from libcurl as a failure code, so they are checked first to
    // report the real cause.
    if (transfer.too_large) return make_error("the response is too large");
    if (transfer.sink_error) return *transfer.sink_error;
    if (code == CURLE_ABORTED_BY_CALLBACK) return make_error(kAbandoned);
    // A write error after a non-2xx status is our own stop, not a failure.
    const bool stopped_by_us =
        code == CURLE_WRITE_ERROR && transfer.status_known && !transfer.keep_body;
    if (code != CURLE_OK && !stopped_by_us) {
        return make_error(error_text[0] ? error_text : curl_easy_strerror(code));
    }
    Hop hop;
    hop.response = std::move(transfer.response);
    // When no body chunk arrived, e.g. a 204 or a redirect without a body, the status is read here
    // instead.
    if (!transfer.status_known) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &hop.response.status);
    if (hop.response.status >= 300 && hop.response.status <= 399) {
        char* location = nullptr;
        // CURLINFO_REDIRECT_URL gives the absolute URL libcurl would have followed. A 3xx without
        // Location returns as an ordinary response.
        if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            hop.location = location;
        }
    }
    return hop;
}

bool same_origin(const kurl::Url& a, const kurl::Url& b) {
    return a.scheme() == b.scheme() && a.host() == b.host();
}

}  // namespace

Result<HttpResponse> http_get(const HttpRequest& request) {
    init_curl_once();
    auto url = parse_update_url(request.url);
    if (!url) return url.error();
    const kurl::Url first = url.value();
    auto headers = request.headers;
    using Clock = std::chrono::steady_clock;
    // A total_timeout of 0 means no overall deadline.
    const bool limited = request.total_timeout.count() > 0;
    const auto deadline = Clock::now() + request.total_timeout;
    for (int redirects = 0;; ++redirects) {
        if (request.abandoned && request.abandoned()) return make_error(kAbandoned);
        std::chrono::milliseconds time_left{0};
        if (limited) {
            // With a total of 10 s and a first hop that took 7 s, the next hop gets about 3000 ms.
            time_left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (time_left.count() <= 0) return make_error("the request took too long");
        }
        auto hop = get_once(request, url->href(), headers, time_left);
        if (!hop) return hop.error();
        if (!hop->location) return std::move(hop->response);
        // The check comes after the sixth hop has been fetched. Five redirects are followed, and a
        // sixth Location fails.
        if (redirects == kMaxRedirects) return make_error("too many redirects");
        url = parse_update_url(*hop->location);
        if (!url) return url.error();
        // The release's own headers may carry credentials meant for its server only.
        if (!same_origin(first, url.value())) {
            // Only Accept survives, matched case-insensitively. Since headers is changed in place,
            // the other headers stay dropped even if a later redirect returns to the first origin.
            std::erase_if(headers,
                          [](const auto& h) { return strcasecmp(h.first.c_str(), "Accept") != 0; });
        }
    }
}

}  // namespace shell::detail
