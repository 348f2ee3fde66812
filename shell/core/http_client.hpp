#pragma once
// Blocking HTTP GET for the updater (libcurl), to be called off the worker pool. Every URL, the
// redirect targets included, must pass the updater's URL rule.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell::detail {

struct HttpRequest {
    std::string url;
    std::map<std::string, std::string> headers;
    std::string user_agent;
    std::size_t max_body = 0;  // larger bodies fail the request
    // For the whole request, redirects included; 0: none (a stalled transfer still times out).
    std::chrono::milliseconds total_timeout{0};
    // Each received chunk of a 2xx body, with the announced total length.
    std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)> on_chunk;
    // When set, a 2xx body goes here chunk by chunk instead of into the response; an error stops
    // the transfer and fails the request with it.
    std::function<Status(std::span<const std::uint8_t> chunk)> sink;
    // When set, asked at least once a second: true stops the transfer and fails the request.
    std::function<bool()> abandoned;
};

struct HttpResponse {
    long status = 0;
    std::vector<std::uint8_t> body;  // empty unless the status is 2xx and there is no sink
};

// An error only for transport failures; any HTTP status is a response.
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace shell::detail
