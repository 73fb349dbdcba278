/*
 * Carries a package verb from its arguments to its output: the arguments are split and counted,
 * the package is opened, the user's text is turned into an export index, and records or JSON are
 * written. Wrong usage is thrown as UsageError, whereas opening and resolving report their own
 * failures and return null or -1, so a caller only has to return its failure code. Results go to
 * standard output, errors and notes to standard error. Export indexes here count from 0, but an
 * object reference to an export is its index plus 1.
 */
#include "cli/package_cli.h"

#include <cstdio>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "platform/files.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_package_resolver.h"
#include "util/strings.h"

namespace korvane::cli {

// Accepts --json at any position. Unknown options stay among the positionals because the verb's
// name, needed for the message, is not known here; RequirePositionals refuses them.
PackageArgs ParsePackageArgs(const std::vector<std::string>& args) {
  PackageArgs parsed;
  for (const std::string& a : args) {
    if (a == "--json")
      parsed.Json = true;
    else
      parsed.Positional.push_back(a);
  }
  return parsed;
}

void RequirePositionals(const PackageArgs& args, size_t count, const std::string& verb,
                        const std::string& message) {
  // Checked before the count, so a mistyped option is named instead of being counted as one
  // argument too many. An argument with a single dash passes as a positional.
  for (const std::string& a : args.Positional)
    if (a.rfind("--", 0) == 0) throw UsageError("unknown option \"" + a + "\" for package " + verb);
  if (args.Positional.size() != count) throw UsageError(message);
}

void PrintError(const std::string& message) {
  std::fprintf(stderr, "korvane-cli: %s\n", PrintableMessage(message).c_str());
}

namespace {

bool StartsWithSignature(const std::string& file) {
  // Only a regular file is looked into: a FIFO would wait for a writer forever.
  std::vector<uint8_t> bytes;
  try {
    bytes = files::ReadFileStart(file, 4);
  } catch (const FileError&) {
    // A file that cannot be read counts as having no signature, so the caller prints the library's
    // own message and does not call the file damaged.
    return false;
  }
  if (bytes.size() < 4) return false;
  // The signature is stored with its lowest byte first. The last byte is widened to unsigned
  // before the shift, because as an int a value from 0x80 up would be shifted into the sign bit.
  const uint32_t signature =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return signature == kUTPackageSignature;
}

}  // namespace

// The signature is looked at only after opening has failed, to tell a damaged package from a file
// of another kind.
std::unique_ptr<TUTPackage> OpenPackageOrReport(const std::string& file) {
  try {
    auto package = std::make_unique<TUTPackage>(file);
    // Struct definitions of parent classes kept in the packages beside this one.
    package->Resolver = std::make_shared<TUTSiblingPackageResolver>();
    return package;
  } catch (const EProcessingUTPackage& e) {
    std::string message = e.what();
    if (StartsWithSignature(file)) {
      // The library's message is "Exception processing package FILE\r\nCAUSE".
      const size_t br = message.find("\r\n");
      // Skips the two characters of the line break and keeps only the cause; a message without a
      // break is printed whole.
      PrintError(file + ": the package is damaged: " +
                 (br == std::string::npos ? message : message.substr(br + 2)));
    } else {
      PrintError(message);
    }
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // The file is put in front only when the message does not name it already.
    PrintError(message.find(file) != std::string::npos ? message : file + ": " + message);
  }
  return nullptr;
}

std::string ExportClassName(const TUTExportTableObjectData& entry) {
  // A class reference of 0 marks an export that is itself a class, so there is no class entry to
  // take a name from.
  return entry.ClassRef == 0 ? std::string("Class") : entry.GetClassName();
}

std::string ExportPath(const TUTExportTableObjectData& entry) {
  const std::string group = entry.GetPackagePath();
  return group.empty() ? entry.GetObjectName() : group + "." + entry.GetObjectName();
}

std::string QualifiedExportName(const TUTPackage& package, int32_t index) {
  // An index outside the table gives an empty string. The path is asked for with index + 1 because
  // reference 0 means no object: export 4 is reference 5.
  const TUTExportTableObjectData* entry = package.GetExport(index);
  if (!entry) return std::string();
  return ExportClassName(*entry) + "'" + package.GetFullObjectPath(index + 1) + "'";
}

namespace {

// "#12": the index; false for any other text.
bool ParseExportNumber(const std::string& text, int64_t& index) {
  if (text.size() < 2 || text[0] != '#') return false;
  index = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    // The limit is tested before the multiplication, so the 64-bit index cannot overflow.
    // "#2147483648" still parses and is then refused by the caller as beyond the table; with one
    // more digit the text is no number and is looked up as a name.
    if (text[i] < '0' || text[i] > '9' || index > INT32_MAX) return false;
    index = index * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// Tries the text as a number, then as an exact path, then as a bare name inside groups, and stops
// at the first step that finds something. A caller must test for a negative result, whose reason
// has already been printed.
int32_t ResolveExport(const TUTPackage& package, const std::string& text,
                      const std::function<bool(const TUTExportTableObjectData&)>& prefer) {
  const std::string file = package.FileName();
  int64_t number = 0;
  if (ParseExportNumber(text, number)) {
    // The comparison is made in 64 bits; only a number below the export count is narrowed to
    // int32_t.
    if (number < package.ExportCount()) return static_cast<int32_t>(number);
    PrintError(file + " has no export " + text +
               (package.ExportCount() > 0
                    ? " (its exports are #0 to #" + std::to_string(package.ExportCount() - 1) + ")"
                    : " (it has no exports)"));
    return -1;
  }
  // Class'Path' names the class as well.
  std::string className, path = text;
  const size_t quote = text.find('\'');
  // Needs a class name before the first quote and a closing quote that is not that same character.
  // For Texture'Skins.Face' the quote is at 7 and the length is 19, so the path is the 10
  // characters from 8.
  if (quote != std::string::npos && quote > 0 && text.size() > quote + 1 && text.back() == '\'') {
    className = text.substr(0, quote);
    path = text.substr(quote + 1, text.size() - quote - 2);
  }
  // Lets the path begin with the package's own name: in a package Foo, both "Skins.Face" and
  // "Foo.Skins.Face" match the same export.
  const std::string packagePrefix = package.PackageName() + ".";
  auto pathMatches = [&](const TUTExportTableObjectData& e) {
    const std::string own = ExportPath(e);
    return SameText(own, path) || SameText(packagePrefix + own, path);
  };
  std::vector<int32_t> found;
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    const TUTExportTableObjectData& e = *package.GetExport(i);
    if (className.empty() || SameText(ExportClassName(e), className))
      if (pathMatches(e)) found.push_back(i);
  }
  // A bare name also finds objects inside groups.
  if (found.empty() && path.find('.') == std::string::npos) {
    // Reached only when no full path matched, so an object at the top level wins over objects of
    // the same name in groups.
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      const TUTExportTableObjectData& e = *package.GetExport(i);
      if ((className.empty() || SameText(ExportClassName(e), className)) &&
          SameText(e.GetObjectName(), path))
        found.push_back(i);
    }
  }
  // Settles a tie only when exactly one candidate is preferred. With none or several, found is
  // left whole, so the message below lists all the candidates.
  if (found.size() > 1 && prefer) {
    std::vector<int32_t> preferred;
    for (int32_t i : found)
      if (prefer(*package.GetExport(i))) preferred.push_back(i);
    if (preferred.size() == 1) return preferred[0];
  }
  if (found.size() == 1) {
    // The engine's rule: a bare name is the object at the top level when there is one. The
    // others of that name are listed, so the choice is never silent.
    if (path.find('.') == std::string::npos && package.GetExport(found[0])->PackageRef == 0) {
      // Uses the same class filter as the search, so a text that names a class is not answered
      // with exports of other classes.
      std::vector<int32_t> others;
      for (int32_t i = 0; i < package.ExportCount(); ++i) {
        const TUTExportTableObjectData& e = *package.GetExport(i);
        if (i != found[0] && (className.empty() || SameText(ExportClassName(e), className)) &&
            SameText(e.GetObjectName(), path))
          others.push_back(i);
      }
      if (!others.empty()) {
        PrintError("note: \"" + text + "\" is the top-level " +
                   QualifiedExportName(package, found[0]) + "; " + std::to_string(others.size()) +
                   (others.size() == 1 ? " other export has" : " other exports have") +
                   " that name (name one by its class and path or by its number):");
        for (int32_t i : others)
          std::fprintf(stderr, "  #%d\t%s\n", i,
                       Printable(QualifiedExportName(package, i)).c_str());
      }
    }
    return found[0];
  }
  if (found.empty()) {
    PrintError(file + " has no export named \"" + text + "\"");
    return -1;
  }
  PrintError(file + ": \"" + text + "\" names " + std::to_string(found.size()) +
             " exports; name one of them by its class and path or by its number:");
  for (int32_t i : found)
    std::fprintf(stderr, "  #%d\t%s\n", i, Printable(QualifiedExportName(package, i)).c_str());
  return -1;
}

// Writes by length, so a zero byte does not cut the text and a percent sign is not taken as a
// format. Nothing is escaped here: text from a package should go through PrintRecord or be made
// printable first.
void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintRecord(const std::vector<std::string>& fields) {
  // Counts one separator or line end per field, to which the texts are added, so the line is
  // normally allocated once.
  size_t length = fields.size();
  for (const std::string& field : fields) length += field.size();
  std::string line;
  line.reserve(length + 16);  // room for a few escapes without growing
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    // The dash keeps the column visible: "a", "" and "b" become a, a dash and b with tabs between
    // them.
    if (fields[i].empty())
      line += '-';
    else
      AppendPrintable(line, fields[i]);
  }
  PrintLine(line);
}

void PrintJson(const Json& document) {
  const std::string text = document.Dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace korvane::cli
