/*
 * Implements a reg-style command line over the file-backed registry store. run_reg_tool parses the
 * arguments into Options, then dispatches to add, delete or query. parse_options uppercases the
 * command and switches, and parse_root splits the hive from the key path. Add encodes DATA into
 * stored bytes by type (UTF-16LE strings, little-endian numbers, hex otherwise) or takes /raw hex
 * as is, and query decodes those bytes back for display. Without /f, add and delete ask on the
 * input stream before overwriting or deleting, and a store failure whose message is not found is
 * shown as the fixed not-found text.
 */
#include "tools/reg_tool.h"

#include <charconv>
#include <istream>
#include <optional>
#include <ostream>

#include "core/text.h"
#include "core/utf16.h"
#include "core/utf8.h"
#include "platform/linux/registry_store.h"

namespace qv::platform {
namespace {

constexpr const char* NOT_FOUND_TEXT = "ERROR: The system was unable to find the specified registry key or value.";

// Everything read from one command line. The optional fields stay empty when their switch is
// absent, which lets run_add tell a bare key creation from a value write.
struct Options {
  std::string operation;
  Hive hive = Hive::current_user;
  std::string key;  // below the hive
  std::optional<std::string> value_name;  // "" for /ve
  bool all_values = false;
  std::optional<std::uint32_t> type;
  std::optional<std::string> data;
  std::optional<std::string> raw;
  bool raw_flag = false;  // query /raw
  // The two characters backslash and 0 as typed on a command line, not a NUL byte.
  std::string separator = "\\0";
  bool force = false;
};

// Only a to z change. Other bytes, including UTF-8 sequences, are left as they are, so command,
// switch, root and type names compare case-insensitively.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

struct TypeName {
  const char* name;
  std::uint32_t type;
};
// Used both ways: type_from_name reads /t, and name_of_type prints query lines. A type not listed
// prints as REG_TYPE_ followed by its decimal number, so 12 prints as REG_TYPE_12.
constexpr TypeName VALUE_TYPES[] = {
    {"REG_NONE", reg_type::none},         {"REG_SZ", reg_type::sz},       {"REG_EXPAND_SZ", reg_type::expand_sz},
    {"REG_BINARY", reg_type::binary},     {"REG_DWORD", reg_type::dword}, {"REG_DWORD_BIG_ENDIAN", reg_type::dword_big_endian},
    {"REG_MULTI_SZ", reg_type::multi_sz}, {"REG_QWORD", reg_type::qword},
};

std::optional<std::uint32_t> type_from_name(const std::string& name) {
  for (const auto& t : VALUE_TYPES)
    if (upper_ascii(name) == t.name) return t.type;
  return std::nullopt;
}

std::string name_of_type(std::uint32_t type) {
  for (const auto& t : VALUE_TYPES)
    if (t.type == type) return t.name;
  return "REG_TYPE_" + std::to_string(type);
}

bool parse_root(const std::string& full, Options& o) {
  const std::size_t slash = full.find('\\');
  const std::string root = upper_ascii(full.substr(0, slash));
  if (root == "HKCU" || root == "HKEY_CURRENT_USER") o.hive = Hive::current_user;
  else if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") o.hive = Hive::local_machine;
  else return false;
  o.key = slash == std::string::npos ? "" : full.substr(slash + 1);
  while (!o.key.empty() && o.key.back() == '\\') o.key.pop_back();  // as reg accepts "KEY\"
  return fold_key_path(o.key).has_value();
}

// Returns an empty string on success, or nullopt with why set, each comma expression doing both in
// one statement. Switches may come in any order, and a later switch of the same kind overrides an
// earlier one.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& o, std::string& why) {
  if (args.size() < 2) return why = "a command and a key are needed", std::nullopt;
  o.operation = upper_ascii(args[0]);
  if (o.operation != "ADD" && o.operation != "DELETE" && o.operation != "QUERY")
    return why = "unknown command " + args[0], std::nullopt;
  if (!parse_root(args[1], o)) return why = "invalid key name " + args[1], std::nullopt;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string sw = upper_ascii(args[i]);
    // Takes the following argument as this switch's value by advancing i, so that value is never
    // read as a switch.
    const auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (sw == "/F") {
      o.force = true;
    } else if (sw == "/VE") {
      o.value_name = "";
    } else if (sw == "/VA") {
      o.all_values = true;
    } else if (sw == "/RAW" && o.operation == "QUERY") {
      o.raw_flag = true;
    } else if (sw == "/V" || sw == "/T" || sw == "/D" || sw == "/S" || sw == "/RAW") {
      auto value = next();
      if (!value) return why = args[i] + " needs a value", std::nullopt;
      if (sw == "/V") o.value_name = *value;
      else if (sw == "/D") o.data = *value;
      else if (sw == "/S") o.separator = *value;
      else if (sw == "/RAW") o.raw = *value;
      else if (!(o.type = type_from_name(*value))) return why = "unknown type " + *value, std::nullopt;
    } else {
      return why = "unknown switch " + args[i], std::nullopt;
    }
  }
  if (o.data && o.raw) return why = "/d and /raw exclude each other", std::nullopt;
  return std::string();
}

// Dereferences the conversion unchecked, so the text must already be valid UTF-8, as encode_data
// checks. Appends the two-byte UTF-16 NUL.
std::string terminated_utf16(std::string_view text) { return *utf16le_from_utf8(text) + std::string(2, '\0'); }

// Accepts decimal, or hex after 0x or 0X, with the whole rest consumed and the result at most max.
// 0x10 gives 16, and 4294967296 fails for a DWORD. A bare 0x is read as decimal and fails at the
// x. A sign or an overflow also fails.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Lowest byte first: 0x01020304 over 4 bytes gives 04 03 02 01.
std::string little_endian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// The bytes `reg add` stores for DATA under the type.
std::optional<std::string> encode_data(std::uint32_t type, const std::string& data, const std::string& separator,
                                       std::string& why) {
  // Only the string types need text. Numbers are checked by parse_number and the other types by
  // hex decoding.
  if ((type == reg_type::sz || type == reg_type::expand_sz || type == reg_type::multi_sz) && !is_valid_utf8(data))
    return why = "the data is not UTF-8 text", std::nullopt;
  switch (type) {
    case reg_type::sz:
    case reg_type::expand_sz:
      return terminated_utf16(data);
    case reg_type::multi_sz: {
      std::string out;
      // Empty DATA stores only the closing terminator, two NUL bytes. Otherwise each piece between
      // separators becomes a terminated string, so a\0b stores a, b and then the closing
      // terminator. An empty separator keeps DATA as one string.
      if (!data.empty()) {
        std::size_t start = 0;
        while (true) {
          const std::size_t end = separator.empty() ? std::string::npos : data.find(separator, start);
          out += terminated_utf16(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
          if (end == std::string::npos) break;
          start = end + separator.size();
        }
      }
      return out + std::string(2, '\0');
    }
    case reg_type::dword:
    case reg_type::dword_big_endian:
    case reg_type::qword: {
      const bool q = type == reg_type::qword;
      // Empty DATA stores zero. The big-endian DWORD is the four little-endian bytes reversed, so
      // 1 becomes 00 00 00 01.
      const auto n = data.empty() ? std::optional<std::uint64_t>(0) : parse_number(data, q ? ~0ULL : 0xFFFFFFFFULL);
      if (!n) return why = "invalid number " + data, std::nullopt;
      std::string bytes = little_endian(*n, q ? 8 : 4);
      if (type == reg_type::dword_big_endian) bytes = std::string(bytes.rbegin(), bytes.rend());
      return bytes;
    }
    // REG_BINARY and REG_NONE, the listed types left, take DATA as hex digits.
    default: {
      auto bytes = bytes_from_hex(data);
      if (!bytes) return why = "invalid hex data " + data, std::nullopt;
      return bytes;
    }
  }
}

// Reverses encode_data for query lines. With raw set it shows the bytes in hex whatever the type.
std::string display_data(const RegistryValue& v, bool raw) {
  if (raw) return hex_from_bytes(v.data);
  switch (v.type) {
    case reg_type::sz:
    case reg_type::expand_sz:
    case reg_type::multi_sz: {
      std::string text = utf8_from_utf16le(v.data);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      if (v.type != reg_type::multi_sz) return text;
      std::string out;
      for (const char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
      return out;
    }
    case reg_type::dword:
    case reg_type::qword:
      // Only a value of exactly its type's width is read as a little-endian number and printed in
      // lowercase hex, so bytes 10 00 00 00 print as 0x10. Any other length, like the big-endian
      // DWORD, prints as hex bytes.
      if (v.data.size() == (v.type == reg_type::dword ? 4u : 8u)) {
        std::uint64_t n = 0;
        for (std::size_t i = v.data.size(); i > 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i - 1]);
        char buf[24];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, 16);
        return "0x" + std::string(buf, end);
      }
      return hex_from_bytes(v.data);
    default:
      return hex_from_bytes(v.data);
  }
}

const char* hive_title(Hive hive) { return hive == Hive::current_user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// An answer starting with y or Y counts as yes. An empty line or the end of input counts as no.
bool confirmed(std::istream& in, std::ostream& out, const std::string& question) {
  out << question << " (Yes/No)? " << std::flush;
  std::string answer;
  std::getline(in, answer);
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Exit status 1 for a store failure. Otherwise it prints the success line and gives 0.
int report(const Result<Unit>& done, std::ostream& out, std::ostream& err) {
  if (!done) {
    err << (done.failure().message == "not found" ? std::string(NOT_FOUND_TEXT) : "ERROR: " + done.failure().message) << "\n";
    return 1;
  }
  out << "The operation completed successfully.\n";
  return 0;
}

int run_add(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
  // With none of /v, /ve, /t, /d or /raw, the command only creates the key.
  if (!o.value_name && !o.type && !o.data && !o.raw) return report(create_key(o.hive, o.key), out, err);
  const std::string name = o.value_name.value_or("");
  // Unset parts default to the (Default) value and REG_SZ. With /raw, the bytes are stored under
  // this type unchecked.
  const std::uint32_t type = o.type.value_or(reg_type::sz);
  std::string why;
  std::optional<std::string> bytes = o.raw ? bytes_from_hex(*o.raw) : encode_data(type, o.data.value_or(""), o.separator, why);
  if (!bytes) {
    err << "ERROR: " << (o.raw ? "invalid hex data " + *o.raw : why) << "\n";
    return 2;
  }
  const RegistryValue value{type, std::move(*bytes)};
  // The first write refuses to overwrite unless /f is given. Only the store's the value exists
  // failure leads to the prompt and a second write with overwrite allowed, and every other failure
  // goes straight to report.
  Result<Unit> done = set_value(o.hive, o.key, name, value, o.force ? Overwrite::allow : Overwrite::refuse);
  if (!done && done.failure().message == "the value exists") {
    if (!confirmed(in, out, "Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite")) {
      out << "The operation was cancelled by the user.\n";
      return 1;
    }
    done = set_value(o.hive, o.key, name, value, Overwrite::allow);
  }
  return report(done, out, err);
}

int run_delete(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
  // Presence is checked on a loaded copy of the hive before asking, so a missing key or value is
  // reported without a prompt.
  const HiveContent content = load_hive(o.hive);
  const StoredKey* key = find_key(content, o.key);
  if (key == nullptr || (o.value_name && !find_value(*key, *o.value_name))) {
    err << NOT_FOUND_TEXT << "\n";
    return 1;
  }
  const std::string what = o.value_name ? "the registry value " + (o.value_name->empty() ? std::string("(Default)") : *o.value_name)
                           : o.all_values ? std::string("all values under the registry key ") + hive_title(o.hive) + "\\" + key->path
                                          : std::string("the registry key ") + hive_title(o.hive) + "\\" + key->path;
  if (!o.force && !confirmed(in, out, "Permanently delete " + what)) {
    out << "The operation was cancelled by the user.\n";
    return 1;
  }
  // /v or /ve wins over /va, and /va wins over deleting the whole key.
  if (o.value_name) return report(delete_value(o.hive, o.key, *o.value_name), out, err);
  if (o.all_values) {
    // Walks the loaded copy and deletes each value by name, stopping at the first failure and
    // reporting it, so later values stay. The key itself is kept.
    for (const auto& v : key->values) {
      if (auto done = delete_value(o.hive, o.key, v.name); !done) return report(done, out, err);
    }
    return report(Unit{}, out, err);
  }
  return report(delete_key(o.hive, o.key), out, err);
}

int run_query(const Options& o, std::ostream& out, std::ostream& err) {
  const HiveContent content = load_hive(o.hive);
  const StoredKey* key = find_key(content, o.key);
  if (key == nullptr) {
    err << NOT_FOUND_TEXT << "\n";
    return 1;
  }
  // The top of a hive prints as the hive name alone.
  const std::string title = std::string(hive_title(o.hive)) + (key->path.empty() ? "" : "\\" + key->path);
  const auto line = [&](const StoredValue& v) {
    out << "    " << (v.name.empty() ? std::string("(Default)") : v.name) << "    " << name_of_type(v.value.type) << "    "
        << display_data(v.value, o.raw_flag) << "\n";
  };
  if (o.value_name) {
    const StoredValue* v = find_value(*key, *o.value_name);
    if (v == nullptr) {
      err << NOT_FOUND_TEXT << "\n";
      return 1;
    }
    out << "\n" << title << "\n";
    line(*v);
    out << "\n";
    return 0;
  }
  out << "\n" << title << "\n";
  for (const auto& v : key->values) line(v);
  out << "\n";
  // Direct subkeys are matched by prefix against the folded key. With key A, the entry A\B is
  // listed, but A\B\C and AB are not. The empty path is the hive's top and is never listed. The
  // dereference relies on fold_key_path having already succeeded in parse_root.
  const std::string folded = *fold_key_path(o.key);
  const std::string prefix = folded.empty() ? "" : folded + "\\";
  for (const auto& [path, sub] : content) {
    if (path.empty() || !path.starts_with(prefix) || path.find('\\', prefix.size()) != std::string::npos) continue;
    out << hive_title(o.hive) << "\\" << sub.path << "\n";
  }
  return 0;
}

}  // namespace

// Any syntax error gives exit status 2 before the store is touched.
int run_reg_tool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options o;
  std::string why;
  if (!parse_options(args, o, why)) {
    err << "ERROR: Invalid syntax: " << why << "\n";
    return 2;
  }
  if (o.operation == "ADD") return run_add(o, in, out, err);
  if (o.operation == "DELETE") return run_delete(o, in, out, err);
  // Only QUERY remains once parsing has succeeded.
  return run_query(o, out, err);
}

}  // namespace qv::platform
