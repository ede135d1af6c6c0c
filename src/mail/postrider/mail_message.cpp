/*
 * Builds an outgoing mail as MIME text and hands it out in pieces of the caller's size. The
 * setters store header values with line breaks removed and keep the attachment open as a file
 * descriptor. rewind picks a fresh boundary and renders head, body and the attachment part's
 * headers into pending_ through headText. read copies pending_ out, and when it runs dry it calls
 * refill, which base64-encodes the next slice of the attachment and then the closing boundary,
 * moving stage_ from Attachment to Tail to Done. read yields nothing until rewind has run, and
 * rewind must run again before each further pass.
 */
#include "mail/postrider/mail_message.h"

#include "platform/data_folder.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrider {
namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 57 input bytes make one 76-character line.
const size_t kBase64LineInput = 57;

// Appends standard base64 of size bytes to out, padding a 1- or 2-byte tail with "=". For example
// "Ma" gives v = 0x4D6100, which splits into indices 19, 22 and 4, so the output is "TWE=". No
// line breaks are added here.
void append_base64(std::string& out, const unsigned char* data, size_t size)
{
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (size - i == 1) {
        unsigned v = data[i] << 16;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += '=';
    }
}

// Cuts data into 57-byte slices so that each encoded line is 76 characters plus CR LF; 100 bytes
// give one 76-character line and one 60-character line. Empty data appends nothing, not even a
// line break.
void append_base64_lines(std::string& out, const std::string& data)
{
    for (size_t pos = 0; pos < data.size(); pos += kBase64LineInput) {
        size_t n = std::min(kBase64LineInput, data.size() - pos);
        append_base64(out, reinterpret_cast<const unsigned char*>(data.data() + pos), n);
        out += "\r\n";
    }
}

bool is_ascii(const std::string& text)
{
    // The cast matters because plain char may be signed, which would make a UTF-8 byte negative
    // and so below 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only spaces and tabs are removed, and a text that is all blanks gives an empty string.
std::string trim(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// Encoded words of at most 45 bytes each, never splitting a UTF-8 sequence, so
// non-ASCII and over-long subjects stay within the line limits.
std::string encode_header_words(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = std::min(pos + 45, text.size());
        while (end < text.size() && end > pos && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // If every byte back to pos is a continuation byte, the full 45 bytes are taken so that
        // the loop still advances.
        if (end == pos) end = std::min(pos + 45, text.size());
        // CR LF followed by a space folds the next word onto a continuation line of the same
        // header.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?";
        append_base64(out, reinterpret_cast<const unsigned char*>(text.data() + pos), end - pos);
        out += "?=";
        pos = end;
    }
    return out;
}

std::string header_value(const std::string& value)
{
    // Plain ASCII of up to 900 characters passes unchanged; any other value is sent whole as
    // encoded words.
    if (is_ascii(value) && value.size() <= 900) return value;
    return encode_header_words(value);
}

// Gives two lowercase hex digits per byte, so random_hex(16) is 32 characters.
std::string random_hex(size_t bytes)
{
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n <= 0) {
            // An interrupted call is retried; any other error or a zero return ends the loop, and
            // the fallback fills the rest.
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < bytes) {  // no entropy source: uniqueness is all a boundary needs
        unsigned long seed = static_cast<unsigned long>(time(nullptr)) ^ static_cast<unsigned long>(getpid());
        for (size_t i = got; i < bytes; ++i) raw[i] = static_cast<char>((seed >> (i % 8)) + i * 131);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The Date header in English whatever the process locale is.
std::string date_header()
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    // tm_gmtoff is in seconds east of UTC. For example -18000 becomes -300 minutes, and after the
    // sign is split off it prints as -0500.
    long offset = tm.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    char text[64];
    snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
             months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

// Every line ends in CR LF, as SMTP requires.
std::string crlf_lines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A lone CR, a lone LF and a CR LF pair each become one CR LF, so "a\r\r\nb" gives
        // "a\r\n\r\nb\r\n".
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // A non-empty text always ends in CR LF, while an empty text stays empty.
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
    return out;
}

// True when any line has more than 998 characters, the SMTP limit of 1000 counting CR LF. It
// splits on CR LF, as crlf_lines produces.
bool has_long_line(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end - start > 998) return true;
        start = end + 2;
    }
    return false;
}

std::string file_name_parameter(const std::string& path)
{
    std::string name = file_part(path);
    std::string out;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\' && c != 0x7f) out += c;
    return out.empty() ? "attachment.txt" : out;
}

}  // namespace

std::string strip_line_breaks(const std::string& value)
{
    std::string out;
    for (char c : value)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::vector<std::string> parse_address_list(const std::string& list)
{
    std::vector<std::string> items;
    std::string current;
    bool quoted = false, angle = false;
    // flush keeps only the text of the last <...> pair whose ">" follows its "<", then trims it.
    // It skips empty items and items already seen when compared without case, so "\"B, C\" <a@d>;
    // A@D" yields only a@d.
    auto flush = [&] {
        std::string item = trim(current);
        current.clear();
        size_t open = item.rfind('<');
        size_t close = item.rfind('>');
        if (open != std::string::npos && close != std::string::npos && close > open)
            item = trim(item.substr(open + 1, close - open - 1));
        if (item.empty()) return;
        for (const auto& seen : items)
            if (lower_text(seen) == lower_text(item)) return;
        items.push_back(item);
    };
    for (char c : strip_line_breaks(list)) {
        // Quotes toggle only outside angle brackets, and brackets count only outside quotes, so a
        // comma inside a quoted name or inside <...> does not split the item.
        if (c == '"' && !angle) quoted = !quoted;
        if (c == '<' && !quoted) angle = true;
        if (c == '>' && !quoted) angle = false;
        if ((c == ',' || c == ';') && !quoted && !angle)
            flush();
        else
            current += c;
    }
    // The text after the last separator is the final item.
    flush();
    return items;
}

MailMessage::~MailMessage()
{
    if (attachmentFd_ >= 0) close(attachmentFd_);
}

void MailMessage::setHeader(const std::string& from, const std::string& to, const std::string& cc,
                            const std::string& subject)
{
    // Line breaks are removed so that no value can start a header line of its own. Only From is
    // trimmed here; list items are trimmed when parsed.
    from_ = trim(strip_line_breaks(from));
    to_ = strip_line_breaks(to);
    cc_ = strip_line_breaks(cc);
    subject_ = strip_line_breaks(subject);
}

bool MailMessage::setAttachment(const std::string& path, std::string& error)
{
    // The file is opened now and stays open until it is replaced or the message is destroyed, so
    // each rewind rereads the same file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open attachment " + path + " : " + strerror(errno);
        return false;
    }
    struct stat st {};
    // Directories, FIFOs and devices are refused. On every failure, any previous attachment stays
    // in place.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "Attachment " + path + " is not a regular file";
        return false;
    }
    if (attachmentFd_ >= 0) close(attachmentFd_);
    attachmentFd_ = fd;
    attachmentName_ = file_name_parameter(path);
    return true;
}

std::string MailMessage::envelopeFrom() const
{
    auto items = parse_address_list(from_);
    // Returns the first From address, or an empty string, which send turns into the envelope
    // sender "<>".
    return items.empty() ? std::string() : items.front();
}

// Joining To and Cc lets a single parse drop an address that appears in both.
std::vector<std::string> MailMessage::recipients() const { return parse_address_list(to_ + "," + cc_); }

std::string MailMessage::headText() const
{
    auto join = [](const std::vector<std::string>& items) {
        std::string out;
        for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
        return out;
    };
    // The Message-ID domain is the text after the first "@" of the envelope sender, or "localhost"
    // when there is none.
    std::string domain = envelopeFrom();
    domain = domain.find('@') == std::string::npos ? "localhost" : domain.substr(domain.find('@') + 1);

    std::string head;
    head += "From: " + header_value(from_) + "\r\n";
    head += "To: " + header_value(join(parse_address_list(to_))) + "\r\n";
    auto cc = parse_address_list(cc_);
    if (!cc.empty()) head += "Cc: " + header_value(join(cc)) + "\r\n";
    head += "Subject: " + header_value(subject_) + "\r\n";
    head += "Date: " + date_header() + "\r\n";
    head += "Message-ID: <" + random_hex(16) + "@" + strip_line_breaks(domain) + ">\r\n";
    head += "MIME-Version: 1.0\r\n";

    std::string body = crlf_lines(body_);
    std::string bodyHeaders, bodyText;
    // The body is sent as 7bit only when it is pure ASCII and no line passes 998 characters;
    // otherwise the whole body becomes base64 in 76-character lines marked utf-8.
    if (is_ascii(body) && !has_long_line(body)) {
        bodyHeaders = "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n";
        bodyText = body;
    } else {
        bodyHeaders = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n";
        append_base64_lines(bodyText, body);
    }
    // Without an attachment the text is complete, with a blank line between the headers and the
    // body.
    if (attachmentFd_ < 0) return head + bodyHeaders + "\r\n" + bodyText;

    // boundary_ must already be set, which is why rewind assigns it before calling headText.
    head += "Content-Type: multipart/mixed; boundary=\"" + boundary_ + "\"\r\n\r\n";
    head += "This is a multi-part message in MIME format.\r\n";
    // The line break before a boundary belongs to the boundary, not to the body.
    head += "--" + boundary_ + "\r\n" + bodyHeaders + "\r\n" + bodyText + "\r\n";
    head += "--" + boundary_ + "\r\n";
    head += "Content-Type: text/plain; charset=utf-8; name=\"" + attachmentName_ + "\"\r\n";
    head += "Content-Transfer-Encoding: base64\r\n";
    head += "Content-Disposition: attachment; filename=\"" + attachmentName_ + "\"\r\n\r\n";
    // The attachment's base64 and the closing boundary are not included here; refill supplies
    // them.
    return head;
}

bool MailMessage::rewind(std::string& error)
{
    // Seeking back to 0 lets the same message be sent again. A failed seek returns before any
    // stream state changes.
    if (attachmentFd_ >= 0 && lseek(attachmentFd_, 0, SEEK_SET) != 0) {
        error = std::string("Cannot read attachment : ") + strerror(errno);
        return false;
    }
    boundary_ = "=_halvora_" + random_hex(12);
    pending_ = headText();
    pendingPos_ = 0;
    readError_.clear();
    // With no attachment, everything is already in pending_, and the stream ends once pending_ is
    // used up.
    stage_ = attachmentFd_ >= 0 ? Stage::Attachment : Stage::Done;
    return true;
}

bool MailMessage::refill()
{
    pending_.clear();
    pendingPos_ = 0;
    if (stage_ == Stage::Attachment) {
        // 57 × 64 = 3648 bytes per refill encode to exactly 64 lines of 76 characters plus CR LF,
        // which is 4992 bytes.
        std::string chunk(kBase64LineInput * 64, '\0');
        size_t got = 0;
        while (got < chunk.size()) {
            ssize_t n = ::read(attachmentFd_, chunk.data() + got, chunk.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                readError_ = std::string("Cannot read attachment : ") + strerror(errno);
                return false;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        chunk.resize(got);
        append_base64_lines(pending_, chunk);
        // A short read means end of file. If the file size is a multiple of 3648, one more refill
        // reads 0 bytes and leaves pending_ empty, and read then calls refill again to get the
        // closing boundary.
        if (got < kBase64LineInput * 64) stage_ = Stage::Tail;
        return true;
    }
    if (stage_ == Stage::Tail) {
        pending_ = "--" + boundary_ + "--\r\n";
        stage_ = Stage::Done;
    }
    return true;
}

// Fills buffer with up to size bytes. If produced is below size with a true result, the message
// has ended, and 0 means nothing is left. The result is false only when refill fails, with
// readError set.
bool MailMessage::read(char* buffer, size_t size, size_t& produced)
{
    produced = 0;
    while (produced < size) {
        if (pendingPos_ >= pending_.size()) {
            // An empty pending_ in Done ends the stream. This is also the state before the first
            // rewind.
            if (stage_ == Stage::Done) break;
            if (!refill()) return false;
            continue;
        }
        size_t n = std::min(size - produced, pending_.size() - pendingPos_);
        memcpy(buffer + produced, pending_.data() + pendingPos_, n);
        pendingPos_ += n;
        produced += n;
    }
    return true;
}

}  // namespace postrider
