// The program's icon, drawn rather than shipped so the binary needs no resource files.
#pragma once

#include <QIcon>

namespace korvane {

QIcon ProgramIcon();

}  // namespace korvane
