// Where a package finds the other packages its objects name: struct definitions that live in
// a parent class's package are decoded through one while properties are read. A package
// without one keeps every lookup inside its own tables.
#pragma once

#include <memory>
#include <string>

namespace korvane {

class TUTPackage;

class TUTPackageResolver {
 public:
  virtual ~TUTPackageResolver() = default;
  // The package named by the first component of packagePath, as seen from `from`; none when
  // there is no such package or it cannot be read.
  virtual std::unique_ptr<TUTPackage> OpenRelated(const TUTPackage& from,
                                                  const std::string& packagePath) const = 0;
};

// Opens "<name>.u" from the folder of the package asking (the name matched ignoring case). A
// name that could reach outside the folder opens nothing.
class TUTSiblingPackageResolver : public TUTPackageResolver {
 public:
  std::unique_ptr<TUTPackage> OpenRelated(const TUTPackage& from,
                                          const std::string& packagePath) const override;
};

}  // namespace korvane
