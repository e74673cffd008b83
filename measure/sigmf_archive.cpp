/*
 * Finds a SigMF recording inside a tar archive without unpacking it. It walks the 512-byte
 * headers, checks each checksum, and notes the name, data offset and size of every regular file.
 * GNU long-name ('L') and pax ('x') headers give a name or size that applies only to the next
 * member and is then cleared; global pax headers ('g') are read and passed over. Afterwards the
 * first .sigmf-meta with a matching .sigmf-data is chosen: its text is read into memory, while the
 * data stays an offset and a size within the stream.
 */
#include "measure/sigmf_archive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "measure/measure_error.h"

namespace corvane::measure {

namespace {

constexpr std::uint64_t kBlock = 512;
// Long names and pax records are read whole; nothing sane needs more.
constexpr std::uint64_t kExtendedLimit = 1 << 20;

using Header = std::array<unsigned char, kBlock>;

[[noreturn]] void NotATar(const std::string& why) { throw MeasureError("is not a SigMF archive (a tar file): " + why); }

// The field ends at its first NUL or at its full length, so a field filled to the end needs no
// terminator.
std::string_view Field(const Header& h, std::size_t at, std::size_t length) {
    const auto* begin = reinterpret_cast<const char*>(h.data() + at);
    return {begin, static_cast<std::size_t>(std::find(begin, begin + length, '\0') - begin)};
}

// Octal, space or NUL padded; or, with the top bit of the first byte set, big-endian binary
// (GNU tar's way with members of 8 GiB and more).
std::uint64_t Number(const Header& h, std::size_t at, std::size_t length, const char* what) {
    // Binary form: the bytes after the flag byte, big-endian. Checking the top byte before each
    // shift stops an 11-byte tail from overflowing 64 bits.
    if (h[at] & 0x80) {
        std::uint64_t v = 0;
        for (std::size_t k = at + 1; k < at + length; ++k) {
            if (v >> 56) NotATar(std::string("a member's ") + what + " is too large");
            v = (v << 8) | h[k];
        }
        return v;
    }
    std::string_view text = Field(h, at, length);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::uint64_t v = 0;
    // Base 8 after trimming spaces; empty text or trailing characters are refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, 8);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        NotATar(std::string("a header's ") + what + " is not a number");
    return v;
}

bool Checks(const Header& h) {
    std::uint64_t sum = 0;
    // The checksum is the plain byte sum with its own eight bytes counted as spaces.
    for (std::size_t k = 0; k < kBlock; ++k) sum += (k >= 148 && k < 156) ? ' ' : h[k];
    return Number(h, 148, 8, "checksum") == sum;
}

std::string ReadBytes(std::istream& in, std::uint64_t at, std::uint64_t size) {
    std::string text(size, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) NotATar("a member runs past its end");
    return text;
}

// A pax extended header's records, "LENGTH KEY=VALUE\n": the path and size it gives override
// the next member's own.
std::map<std::string, std::string> PaxRecords(std::string_view text) {
    std::map<std::string, std::string> records;
    while (!text.empty()) {
        std::size_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        // The length counts the whole record, including its own digits, the space and the newline:
        // "12 size=100\n" is 12 bytes.
        if (error != std::errc() || length == 0 || length > text.size() || *end != ' ' || text[length - 1] != '\n')
            NotATar("a pax header's record does not read");
        const std::string_view record(end + 1, static_cast<std::size_t>(text.data() + length - 1 - (end + 1)));
        const auto equals = record.find('=');
        if (equals == std::string_view::npos) NotATar("a pax header's record has no '='");
        // A key that appears again overrides its earlier value.
        records[std::string(record.substr(0, equals))] = std::string(record.substr(equals + 1));
        text.remove_prefix(length);
    }
    return records;
}

std::uint64_t Decimal(const std::string& text) {
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        NotATar("a pax header's size is not a number");
    return v;
}

struct Member {
    std::string name;
    std::uint64_t offset = 0, size = 0;
};

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool IsSigmfArchive(const std::string& path) { return EndsWith(path, ".sigmf"); }

SigmfArchive ReadSigmfArchive(std::istream& in, std::uint64_t archiveSize, std::uint64_t metaLimit) {
    std::vector<Member> files;
    std::optional<std::string> longName;
    // All ones marks that no pax size is waiting for the next member.
    constexpr std::uint64_t kOwnSize = ~std::uint64_t{0};
    std::uint64_t paxSize = kOwnSize;  // a pax header's size for the next member
    std::uint64_t at = 0;
    // The walk stops at a zero block or when less than a whole block remains.
    while (at + kBlock <= archiveSize) {
        Header h{};
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(h.data()), kBlock)) NotATar("a header cannot be read");
        if (std::all_of(h.begin(), h.end(), [](unsigned char c) { return c == 0; })) break;  // the end
        if (!Checks(h)) NotATar("a header's checksum does not match");
        std::uint64_t size = Number(h, 124, 12, "size");
        if (paxSize != kOwnSize) size = paxSize;
        const std::uint64_t data = at + kBlock;
        // Written as a subtraction so that data + size cannot overflow; the loop condition keeps
        // data within archiveSize.
        if (size > archiveSize - data) NotATar("a member runs past the archive's end");
        const char type = static_cast<char>(h[156]);
        std::string name(Field(h, 0, 100));
        // A ustar header's prefix field goes before the name, joined with '/'.
        if (Field(h, 257, 5) == "ustar" && h[345] != 0) name = std::string(Field(h, 345, 155)) + "/" + name;
        // Data is padded to whole blocks: a size of 1000 puts the next header 1024 bytes past the
        // data's start.
        at = data + (size + kBlock - 1) / kBlock * kBlock;
        if (type == 'L' || type == 'x' || type == 'g') {
            if (size > kExtendedLimit) NotATar("an extended header is too large");
            const std::string text = ReadBytes(in, data, size);
            // c_str() cuts the text at its first NUL, dropping the padding that GNU long names
            // carry.
            if (type == 'L') longName = std::string(text.c_str());
            if (type == 'x') {
                const auto records = PaxRecords(text);
                if (const auto p = records.find("path"); p != records.end()) longName = p->second;
                if (const auto s = records.find("size"); s != records.end()) paxSize = Decimal(s->second);
            }
            continue;
        }
        // An extended name or size holds for this one member only, then is cleared.
        if (longName) name = *longName;
        longName.reset();
        paxSize = kOwnSize;
        // Only regular files are kept; directories, links and other types are skipped.
        if (type == '0' || type == '\0') files.push_back({name, data, size});
    }
    for (const Member& meta : files) {
        if (!EndsWith(meta.name, ".sigmf-meta")) continue;
        // Drops "meta" and appends "data": "a/night.sigmf-meta" pairs with "a/night.sigmf-data".
        const std::string dataName = meta.name.substr(0, meta.name.size() - 4) + "data";
        const auto data = std::find_if(files.begin(), files.end(), [&](const Member& m) { return m.name == dataName; });
        if (data == files.end()) continue;
        // The limit is checked only for the metadata that is chosen, before it is read.
        if (meta.size > metaLimit) throw MeasureError("holds metadata too large to be SigMF's: \"" + meta.name + "\"");
        return {meta.name, dataName, ReadBytes(in, meta.offset, meta.size), data->offset, data->size};
    }
    throw MeasureError("holds no SigMF recording (a .sigmf-meta beside its .sigmf-data)");
}

}  // namespace corvane::measure
