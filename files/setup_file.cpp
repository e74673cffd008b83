// Reading and writing setup files.
#include "files/setup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// Every read failure leaves through here as an ESetupFile whose message starts with the file's
// name, so callers can show it as it stands.
[[noreturn]] void Fail(std::string_view name, const std::string& what) {
    throw ESetupFile("The setup file \"" + std::string(name) + "\" " + what);
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not well formed.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // The lead byte sets the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and a stray
    // continuation byte such as 0x80 gives 0. Lead bytes 0xC0 and 0xC1 are rejected because they
    // could only encode overlong ASCII.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // These second-byte bounds reject overlong three- and four-byte forms, the UTF-16 surrogates
    // (0xED followed by 0xA0 or more), and anything beyond U+10FFFF.
    if (n == 3 && ((c == 0xE0 && byte(i + 1) < 0xA0) || (c == 0xED && byte(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && byte(i + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
    return n;
}

// Where the first byte that is not UTF-8 sits, or npos.
std::size_t FirstNonUtf8(std::string_view s) {
    // The scan steps over whole sequences, so the offset it returns is always the first byte of
    // the bad sequence.
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

// Columns count characters, not bytes, because continuation bytes are skipped: "é" takes two bytes
// but moves the column by one. Both the line and the column start at 1.
std::string LineAndColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A missing key and a key of the wrong type produce different messages. The what text fills both,
// as in "a text".
const Json& Member(const Json& object, const char* key, Json::value_t type, std::string_view name, const char* what) {
    const auto it = object.find(key);
    if (it == object.end()) Fail(name, std::string("has no \"") + key + "\" (" + what + ").");
    if (it->type() != type) Fail(name, std::string("has a \"") + key + "\" that is not " + what + ".");
    return *it;
}

// A drop-down list's text must be one of its items; other fields take any text.
bool ListItemKnown(InputField field, const std::string& text) {
    // The file's text is kept even when this returns false; ReadFields only adds a remark.
    const auto known = [&](const auto& items) { return std::find(items.begin(), items.end(), text) != items.end(); };
    if (field == InputField::AntennaCombo) return known(kAntennaItems);
    if (field == InputField::SourceCombo) return known(kSourceItems);
    return true;
}

}  // namespace

void SaveSetupFile(const std::string& path, const Setup& setup, char decimalSeparator) {
    const std::string json = WriteSetupJson(setup, decimalSeparator);
    // The temporary file sits beside the target, so the rename that finishes the save stays on one
    // filesystem. mkstemp replaces the XXXXXX with a unique suffix.
    std::string temporary = path + ".saving-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    const auto fail = [&](const char* doing) {
        const std::string reason = std::strerror(errno);
        throw ESetupFile("The setup file \"" + FileNameOf(path) + "\" could not be saved (" + doing + "): " + reason);
    };
    if (fd < 0) fail("making a new file beside it");
    struct stat old {};
    // An existing file keeps its permission bits. A new file keeps the mode mkstemp gave it.
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    std::size_t written = 0;
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.data() + written, json.size() - written);
        // Short writes and EINTR are retried until every byte is out.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd), ::unlink(temporary.c_str());
            // A zero-byte write may leave errno at 0, so EIO stands in for a reason the message
            // can name.
            errno = e ? e : EIO;
            fail("writing");
        }
        written += std::size_t(n);
    }
    // The data is flushed before the rename, so the name never points at a file whose contents
    // have not reached the disk. Each failure path saves errno before unlink can change it.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        errno = e;
        fail("writing to the disk");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        errno = e;
        fail("putting it in place");
    }
}

// ordered_json keeps insertion order, so format and version lead the document. The tools object
// appears only when there is at least one tool text.
std::string WriteSetupJson(const Setup& setup, char decimalSeparator) {
    Json fields = Json::object();
    for (const InputFieldInfo& info : InputFields()) fields[std::string(info.name)] = setup.Text(info.field);
    Json doc = Json::object();
    doc["format"] = kSetupFormatName;
    doc["version"] = kSetupFormatVersion;
    doc["decimalSeparator"] = std::string(1, decimalSeparator);
    doc["notes"] = setup.notes;
    doc["fields"] = std::move(fields);
    if (!setup.tools.empty()) {
        Json tools = Json::object();
        for (const auto& [key, text] : setup.tools) tools[key] = text;
        doc["tools"] = std::move(tools);
    }
    // The strict error handler makes dump throw on text that is not valid UTF-8 instead of writing
    // it.
    return doc.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

namespace {

// The document, and the keys that came twice in one object (JSON keeps the last silently).
Json ParseNotingDuplicates(std::string_view text, std::string_view name, std::vector<std::string>& twice) {
    // The stack holds one list of keys per object open at the current depth, so the same key in
    // two different nested objects is not a duplicate.
    std::vector<std::vector<std::string>> keys;  // each open object's keys so far
    const Json::parser_callback_t noteDuplicates = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        // A key given three times in one object is recorded twice, once for each repeat. Returning
        // true keeps every event, so parsing itself is unchanged.
        if (event == Json::parse_event_t::key && !keys.empty()) {
            const std::string key = parsed.get<std::string>();
            auto& seen = keys.back();
            if (std::find(seen.begin(), seen.end(), key) != seen.end())
                twice.push_back(key);
            else
                seen.push_back(key);
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), noteDuplicates);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1, so subtracting one gives the offset of the offending byte. An
        // offset at or past the end means the text ran out before the document closed.
        const std::size_t at = e.byte == 0 ? 0 : e.byte - 1;
        if (at >= text.size()) Fail(name, "ends too early: it is cut short or empty.");
        Fail(name, "is not valid JSON at " + LineAndColumn(text, at) + ".");
    } catch (const nlohmann::json::exception&) {
        // A number beyond what a double holds: no setup has one.
        Fail(name, "holds a number too large to read: it is not a Corvane setup.");
    }
}

// The format is checked before the version, so JSON that is not a setup gets the plain "does not
// hold" message rather than a version complaint.
void CheckFormatAndVersion(const Json& doc, std::string_view name) {
    if (!doc.is_object()) Fail(name, "does not hold a Corvane setup.");
    const Json& format = Member(doc, "format", Json::value_t::string, name, "a text");
    if (format.get<std::string>() != kSetupFormatName) Fail(name, "does not hold a Corvane setup.");
    const auto version = doc.find("version");
    if (version == doc.end()) Fail(name, "has no format version.");
    // A version of 2.0 is a float, not an integer, and is refused with its own text quoted back.
    if (!version->is_number_integer())
        Fail(name, "gives its format version as " + version->dump() + "; a format version is a whole number, such as " +
                       std::to_string(kSetupFormatVersion) + ".");
    // Only versions from 1 through kSetupFormatVersion are read.
    if (version->get<long long>() > kSetupFormatVersion || version->get<long long>() < 1)
        Fail(name, "was written in format version " + version->dump() + "; this Corvane reads version " +
                       std::to_string(kSetupFormatVersion) + " and older.");
}

// The main window's fields: each a text, unknown ones and missing ones remarked on.
void ReadFields(const Json& doc, std::string_view name, SetupFileContents& contents) {
    // Unknown names are remarked on and skipped rather than failing the load. A known name whose
    // value is not a string fails.
    const Json& fields = Member(doc, "fields", Json::value_t::object, name, "a set of fields");
    for (const auto& [key, value] : fields.items()) {
        const auto field = InputFieldNamed(key);
        if (!field) {
            contents.remarks.push_back("the unknown field \"" + key + "\" was left out");
            continue;
        }
        if (!value.is_string()) Fail(name, "has a field \"" + key + "\" that is not a text.");
        contents.setup.Text(*field) = value.get<std::string>();
        if (!ListItemKnown(*field, contents.setup.Text(*field)))
            contents.remarks.push_back("\"" + contents.setup.Text(*field) + "\" is not an item of \"" + key + "\"");
    }
    // Missing fields keep the text of Setup::Initial, because the contents start from that. Their
    // remarks follow the ones made in document order.
    for (const InputFieldInfo& info : InputFields())
        if (!fields.contains(std::string(info.name)))
            contents.remarks.push_back("\"" + std::string(info.name) + "\" was missing and keeps its initial text");
}

// The decimal separator, the notes and the tools' texts, each optional.
void ReadOptionalEntries(const Json& doc, std::string_view name, SetupFileContents& contents) {
    // The separator must be exactly "." or ","; a longer string such as ".," is refused. Once
    // checked, [0] is its only character.
    if (const auto separator = doc.find("decimalSeparator"); separator != doc.end()) {
        if (!separator->is_string() || (*separator != "." && *separator != ","))
            Fail(name, "gives its decimal separator as " + separator->dump() + "; it is \".\" or \",\".");
        contents.decimalSeparator = separator->get<std::string>()[0];
    }
    if (const auto notes = doc.find("notes"); notes != doc.end()) {
        if (!notes->is_string()) Fail(name, "has notes that are not a text.");
        contents.setup.notes = notes->get<std::string>();
    }
    // Tool keys are not checked against any list; each string value is stored under its key.
    if (const auto tools = doc.find("tools"); tools != doc.end()) {
        if (!tools->is_object()) Fail(name, "has a \"tools\" that is not a set of texts.");
        for (const auto& [key, value] : tools->items()) {
            if (!value.is_string()) Fail(name, "has a tool input \"" + key + "\" that is not a text.");
            contents.setup.tools[key] = value.get<std::string>();
        }
    }
    // Unknown top-level entries are reported as remarks, never as failures, so a file with extra
    // entries still loads.
    for (const auto& [key, value] : doc.items())
        if (key != "format" && key != "version" && key != "decimalSeparator" && key != "fields" && key != "notes" &&
            key != "tools")
            contents.remarks.push_back("the unknown entry \"" + key + "\" was left out");
}

}  // namespace

SetupFileContents ReadSetupJson(std::string_view text, std::string_view name) {
    // UTF-8 is checked before parsing so that a bad byte is reported by line and column. The
    // strict dump on save relies on the texts being valid UTF-8.
    if (const std::size_t bad = FirstNonUtf8(text); bad != std::string_view::npos)
        Fail(name, "is not UTF-8 text (" + LineAndColumn(text, bad) + ").");
    std::vector<std::string> twice;
    const Json doc = ParseNotingDuplicates(text, name, twice);
    CheckFormatAndVersion(doc, name);
    // The contents start from the initial setup with '.' as the separator, which the file's own
    // entries then override.
    SetupFileContents contents{Setup::Initial(), '.', {}};
    // Remarks on duplicate keys come first, ahead of those about fields and entries.
    for (const std::string& key : twice)
        contents.remarks.push_back("\"" + key + "\" was given more than once; the last was kept");
    ReadFields(doc, name, contents);
    ReadOptionalEntries(doc, name, contents);
    return contents;
}

// This supplies the wording for the error when a path is not a regular file.
const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

SetupFileContents LoadSetupFile(const std::string& path) {
    const std::string name = FileNameOf(path);
    // Opened without waiting (a FIFO would wait for a writer), then looked at before any read:
    // only a regular file of a setup's size is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail(name, std::string("cannot be opened: ") + std::strerror(errno) + ".");
    // Closer closes the descriptor on every path out, Fail's throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(name, std::string("cannot be opened: ") + std::strerror(errno) + ".");
    if (!S_ISREG(st.st_mode))
        Fail(name, std::string("is ") + KindOfFile(st.st_mode) + ", not a file: setups are read from files only.");
    // The size is checked from fstat before any read. It is checked again while reading, because
    // the file can grow after fstat.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxSetupFileBytes)
        Fail(name, "is larger than 1 MiB: it cannot be a setup.");
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(name, std::string("could not be read: ") + std::strerror(errno) + ".");
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxSetupFileBytes) Fail(name, "is larger than 1 MiB: it cannot be a setup.");
    }
    return ReadSetupJson(text, name);
}

void ConvertDecimalSeparator(Setup& setup, char from, char to) {
    if (from == to) return;
    for (const InputFieldInfo& info : InputFields()) {
        if (info.field == InputField::AntennaCombo || info.field == InputField::SourceCombo) continue;
        // Swapping both characters keeps numbers readable: going from '.' to ',' turns "1,234.5"
        // into "1.234,5". The lists are skipped because their texts must match an item exactly.
        // Notes and tools are left as they are.
        for (char& c : setup.Text(info.field))
            if (c == from)
                c = to;
            else if (c == to)
                c = from;
    }
}

// The result is the text after the last '/': a path with no slash comes back whole, and one ending
// in '/' gives an empty name.
std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace corvane
