// A compiled skin read straight from the archive it was shared in (.zip or .umod): the
// package and its INT file read into memory from inside, nothing unpacked to disk.
#pragma once

#include <string>
#include <vector>

#include "skinimport/skin_package.h"

namespace korvane {

class SkinArchive;

// The archive's skin packages, as member names: every .utx, and every .u an INT file of the
// archive names textures of (or whose name holds "Skins"), in archive order.
std::vector<std::string> ArchivedSkinPackages(const SkinArchive& archive);

// The package (the archive's member name, or empty when the archive holds exactly one skin
// package) with its INT file: the member "<package>.int" when there is one, else an INT file
// of the archive that names its textures. Texts name the archive and the member
// ("archive:member"). Throws SkinImportError with the message for the user.
SkinPackage ReadArchivedSkinPackage(const std::string& archivePath, const std::string& member = {});

}  // namespace korvane
