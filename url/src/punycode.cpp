#include "punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kurl::detail {
namespace {

constexpr std::uint64_t kBase = 36;
constexpr std::uint64_t kTMin = 1;
constexpr std::uint64_t kTMax = 26;
constexpr std::uint64_t kSkew = 38;
constexpr std::uint64_t kDamp = 700;
constexpr std::uint64_t kInitialBias = 72;
constexpr char32_t kInitialN = 0x80;
constexpr std::uint64_t kDeltaLimit = std::uint64_t{1} << 62;

char digit(std::uint64_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint64_t adapt(std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

void encode_delta(std::string& out, std::uint64_t q, std::uint64_t bias) {
    for (std::uint64_t k = kBase;; k += kBase) {
        const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
    }
    out += digit(q);
}

// Counts marked positions below an index, for "how many already inserted code points lie
// between these two" without walking the label once per distinct code point.
class PositionCounter {
  public:
    explicit PositionCounter(std::size_t size) : tree_(size + 1, 0) {}
    void mark(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & -i) ++tree_[i];
    }
    std::uint64_t below(std::size_t position) const {
        std::uint64_t count = 0;
        for (std::size_t i = position; i > 0; i -= i & -i) count += tree_[i];
        return count;
    }

  private:
    std::vector<std::uint64_t> tree_;
};

}  // namespace

// RFC 3492's encoder walks the whole label once per distinct code point, which is quadratic in
// the label length. This gives the same deltas from the positions of each code point in order.
std::optional<std::string> punycode_encode(std::u32string_view label) {
    std::string out;
    std::vector<std::pair<char32_t, std::size_t>> extended;  // (code point, position), sorted
    PositionCounter inserted(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] < kInitialN) {
            out += static_cast<char>(label[i]);
            inserted.mark(i);
        } else {
            extended.emplace_back(label[i], i);
        }
    }
    std::sort(extended.begin(), extended.end());
    const std::uint64_t basic = out.size();
    if (basic > 0) out += '-';

    char32_t n = kInitialN;
    std::uint64_t delta = 0;
    std::uint64_t bias = kInitialBias;
    std::uint64_t handled = basic;
    for (std::size_t first = 0; first < extended.size();) {
        const char32_t m = extended[first].first;
        std::size_t last = first;
        while (last < extended.size() && extended[last].first == m) ++last;

        delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
        std::size_t from = 0;  // the standard walk's position within the label
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t position = extended[k].second;
            delta += inserted.below(position) - inserted.below(from);
            if (delta > kDeltaLimit) return std::nullopt;
            encode_delta(out, delta, bias);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
            from = position + 1;
        }
        delta += inserted.below(label.size()) - inserted.below(from) + 1;
        for (std::size_t k = first; k < last; ++k) inserted.mark(extended[k].second);
        n = m + 1;
        first = last;
    }
    return out;
}

}  // namespace kurl::detail
