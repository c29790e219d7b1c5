/*
 * Turns stored values into text for pages and links, and reads percent-encoded text back. The
 * escapers and the decoder walk their input byte by byte, so UTF-8 is passed on or encoded without
 * being validated. Both time formats share one UTC formatter, and score conversion first asks
 * whether the board's game encodes its scores. No state is kept between calls.
 */
#include "server/web_text.h"

#include <ctime>

#include "game/leaderboard_identity.h"

namespace leaderboard {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr const char *kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string format_time(std::int64_t seconds, const char *pattern)
{
    const auto value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The comparison catches seconds that a narrower time_t would cut; gmtime_r fails when the
    // year does not fit its int.
    if (static_cast<std::int64_t>(value) != seconds || gmtime_r(&value, &parts) == nullptr)
        return std::string();
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, length);
}

} // namespace

std::string escape_html(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Where char is signed, the UTF-8 byte 0xC3 would be negative without the cast and be
            // replaced as a control character. Tabs and newlines are replaced too.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += kReplacement;
            else
                out += c;
        }
    }
    return out;
}

std::string percent_encode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

// *out is left untouched on failure, and '+' stays a plus.
bool percent_decode(std::string_view text, std::string *out)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // In "%41", i + 2 is 2 and the size 3, so both digits are read: 4 * 16 + 1 = 65, 'A'. A
        // cut-off "%4" gives -1 without reading past the end.
        const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit_value(text[i + 2]) : -1;
        if (low < 0)
            return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    *out = std::move(decoded);
    return true;
}

std::string format_iso_time(std::int64_t seconds)
{
    return format_time(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

std::string format_short_time(std::int64_t seconds)
{
    return format_time(seconds, "%Y-%m-%d %H:%M");
}

bool board_encodes_scores(const Board &board)
{
    return board.game == QUIB_LEADERBOARD_GAME;
}

std::uint64_t shown_score(const Board &board, std::uint64_t score)
{
    if (!board_encodes_scores(board))
        return score;
    // Tested before subtracting, because the unsigned difference would wrap to a huge score.
    if (score < QUIB_SCORE_OFFSET)
        return 0;
    return (score - QUIB_SCORE_OFFSET) / QUIB_SCORE_MULTIPLIER;
}

} // namespace leaderboard
