// What every "korvane-cli package" verb shares: its options, opening the package with an
// honest message, naming an export, and writing records or one JSON document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/json.h"

namespace korvane {
class TUTPackage;
class TUTExportTableObjectData;
}  // namespace korvane

namespace korvane::cli {

// The arguments of one verb with the shared options taken out.
struct PackageArgs {
  std::vector<std::string> Positional;
  bool Json = false;
};
// Takes out "--json"; any other option starting with "--" is left for the verb to refuse.
PackageArgs ParsePackageArgs(const std::vector<std::string>& args);
// Throws UsageError(message) unless there are exactly count positionals, and for an option
// the verb does not know.
void RequirePositionals(const PackageArgs& args, size_t count, const std::string& verb,
                        const std::string& message);

// "korvane-cli: " and the message (made printable) on standard error.
void PrintError(const std::string& message);

// The package, or none after the failure has been reported: a file without the package
// signature "is not an Unreal package"; one with it that cannot be read "is damaged", with
// the reason.
std::unique_ptr<TUTPackage> OpenPackageOrReport(const std::string& file);

// An export's class name ("Class" for a class), its dotted path inside the file, and the
// reference as the game writes it: Class'Package.Group.Name'.
std::string ExportClassName(const TUTExportTableObjectData& entry);
std::string ExportPath(const TUTExportTableObjectData& entry);
std::string QualifiedExportName(const TUTPackage& package, int32_t index);

// The export a user's text names: "#INDEX" (as "package exports" numbers them), "NAME",
// "Group.NAME" or "Package.Group.NAME", each also as Class'...'. A path that names several
// exports is narrowed to those prefer accepts (when given); still several, the candidates are
// listed and -1 returned, as for no match.
int32_t ResolveExport(const TUTPackage& package, const std::string& text,
                      const std::function<bool(const TUTExportTableObjectData&)>& prefer = {});

// One record: fields made printable, "-" for an empty one, separated by tabs.
void PrintRecord(const std::vector<std::string>& fields);
void PrintLine(const std::string& text);
void PrintJson(const Json& document);

}  // namespace korvane::cli
