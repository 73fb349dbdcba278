/*
 * Reads a line-based text model format into a mesh container. The text is cut into lines, the
 * first four characters of each trimmed line choose its meaning, and a small parser turns the
 * fields into numbers and collects triangle corners until their block ends. Reading a mesh takes
 * two passes, one for brace balance over the whole file and one for the chosen mesh. Rebuilding
 * materials is a separate step on a mesh that has been read, as it works on the finished texture
 * coordinates.
 */
#include "modelcompiler/painter3d_reader.h"

#include <cmath>

#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Lines end at CR LF, LF or CR, as the platform's text lists split them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into text, which must outlive them. Empty lines are kept, so index + 1 is the
  // line number that error messages give.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF has to count as one line end, or an empty line would appear after each line and the
    // reported numbers would be wrong.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Expects a trimmed line. A longer word matches by its first four characters, and a shorter line
// is returned whole.
std::string Keyword(const std::string& line) {
  return line.substr(0, 4);
}

// The numbers after a line's keyword, separated by commas; brackets and a colon or equals sign
// around them are tolerated.
std::vector<std::string> Fields(const std::string& line) {
  // The min keeps substr from throwing on a line shorter than four characters. "Vect (1, 2, 3);"
  // leaves "(1, 2, 3);", which is stripped to "1, 2, 3" and split into three fields.
  std::string rest = Trim(std::string_view(line).substr(std::min<size_t>(4, line.size())));
  const std::string_view open = ":=([{", close = ")]};";
  size_t b = 0, e = rest.size();
  while (b < e && (open.find(rest[b]) != std::string_view::npos || rest[b] == ' ')) ++b;
  while (e > b && (close.find(rest[e - 1]) != std::string_view::npos || rest[e - 1] == ' ')) --e;
  std::vector<std::string> fields;
  Split(std::string_view(rest).substr(b, e - b), ",", fields);
  for (auto& f : fields) f = Trim(f);
  return fields;
}

// Holds the triangle under construction between lines: Corner fills it and EndTriangle hands it to
// the mesh. The file name and the mesh are only referred to, so both must outlive the parser.
class MeshParser {
 public:
  MeshParser(std::string_view file, TObjeto3D& mesh) : file_(file), mesh_(mesh) {}

  [[noreturn]] void Fail(size_t line, const std::string& what) const {
    throw ModelFileError(std::string(file_) + ", line " + std::to_string(line) + ": " + what);
  }

  // The range test comes before the cast because a double beyond float's range has no valid float
  // value.
  float Number(size_t line, const std::string& text) const {
    double v = 0;
    // Only "." separates decimals here; a comma already split the fields.
    if (text.find(',') != std::string::npos || !ParseFloat(text, v) || !std::isfinite(v) ||
        std::fabs(v) > 3.4e38)
      Fail(line, "'" + text + "' is not a valid floating point value");
    return static_cast<float>(v);
  }

  // The file counts from 1 and the mesh from 0: "1" becomes 0 and "65536" becomes 65535, the
  // largest uint16_t. "2.5" is refused as not an integer. The mesh's own counts are not consulted
  // here.
  uint16_t Index(size_t line, const std::string& text, const char* what) const {
    double v = 0;
    if (!ParseFloat(text, v) || !std::isfinite(v) || v != std::floor(v))
      Fail(line, "'" + text + "' is not a valid integer value");
    if (v < 1 || v > 65536) Fail(line, std::string(what) + " " + text + " does not exist");
    return static_cast<uint16_t>(v - 1);
  }

  // Surplus fields are ignored; too few end the read with an error.
  std::vector<float> Numbers(size_t line, const std::string& text, size_t count) const {
    std::vector<std::string> fields = Fields(text);
    if (fields.size() < count)
      Fail(line, "expected " + std::to_string(count) + " numbers, found " +
                     std::to_string(fields.size()));
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i) values.push_back(Number(line, fields[i]));
    return values;
  }

  // The first number is the vertex and the third the texture coordinate. The second must be
  // present but its value is not looked at.
  void Corner(size_t line, const std::string& text) {
    if (corners_ >= 3) return;  // further corners are ignored
    std::vector<std::string> fields = Fields(text);
    if (fields.size() < 3)
      Fail(line,
           "a triangle corner needs at least 3 numbers, found " + std::to_string(fields.size()));
    triangle_.Vertex[corners_] = Index(line, fields[0], "vertex");
    triangle_.TexCoord[corners_] = Index(line, fields[2], "texture coordinate");
    ++corners_;
  }

  // Reached from a closing brace, from the next "MshT" or "TriM" line, or from the end of the
  // data, whichever ends the block first.
  void EndTriangle(size_t line) {
    if (corners_ < 3)
      Fail(line, "a triangle block has " + std::to_string(corners_) + " corners instead of 3");
    triangle_.Material = 0;
    mesh_.AddTriangle(triangle_);
    // Without this reset the next block would start with three corners and ignore its own.
    triangle_ = {};
    corners_ = 0;
  }

  std::string_view file_;
  TObjeto3D& mesh_;
  TTriangle triangle_;
  int corners_ = 0;
};

}  // namespace

bool IsPainter3DFile(std::string_view text) {
  // The first 256 bytes are enough for the identifier line, so a large file is not split just to
  // be recognised. The line is compared untrimmed, so a space at either end makes it fail.
  std::vector<std::string_view> lines = SplitLines(text.substr(0, 256));
  return !lines.empty() && lines[0] == kPainter3DFirstLine;
}

ModelFileInfo ReadPainter3DInfo(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  int meshes = 0, triangles = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string key = Keyword(Trim(lines[i]));
    if (key == "TriM")
      ++meshes;
    else if (key == "MshT" && meshes == 1)
      ++triangles;
  }
  ModelFileInfo info;
  info.Summary = {"Painter3D model", "Triangles = " + std::to_string(triangles),
                  "Meshes    = " + std::to_string(meshes)};
  // A file without meshes gives -1.
  info.Maximum = meshes - 1;
  return info;
}

void ReadPainter3DMesh(std::string_view text, uint32_t meshIndex, TObjeto3D& mesh,
                       std::string_view file) {
  // Cleared before the format check, so the old content is gone even when the read fails; an error
  // further on can leave the mesh partly filled.
  mesh.Clear();
  if (!IsPainter3DFile(text))
    throw ModelFileError(std::string(file) + " is not a valid Painter 3D file.");
  WithModelFileContext(file, [&] {
    std::vector<std::string_view> lines = SplitLines(text);
    // A file cut short anywhere, even past the chosen mesh, is damaged: what was read before
    // the cut may be a fragment of what the file meant.
    int64_t fileDepth = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string line = Trim(lines[i]);
      // An opening brace counts only at the end of a line, a closing one only when alone on its
      // line. The second pass uses the same rule.
      if (!line.empty() && line.back() == '{') ++fileDepth;
      if (line == "}") --fileDepth;
    }
    if (fileDepth > 0)
      throw ModelFileError(std::string(file) + ": the data ends early (line " +
                           std::to_string(lines.size()) + ", inside an open block)");
    MeshParser parser(file, mesh);
    enum class Block { None, Coordinates, TexCoords, Triangle } block = Block::None;
    // Signed and 64 bits wide, so that -1, meaning no mesh yet, compares below every meshIndex.
    int64_t current = -1;
    // Vertices are added to frame 0, which must exist first.
    mesh.AddFrame();
    size_t lineNumber = 1;
    // Open braces of the chosen mesh: a file that ends with some open was cut short.
    int64_t depth = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      lineNumber = i + 1;
      std::string line = Trim(lines[i]);
      std::string key = Keyword(line);
      // A "TriM" line is left out because it sets depth itself further down.
      if (current == meshIndex && key != "TriM") {
        if (!line.empty() && line.back() == '{') ++depth;
        if (line == "}") --depth;
      }
      if (key == "TriM") {
        // Must run before current is advanced, while the open triangle still belongs to the chosen
        // mesh.
        if (block == Block::Triangle && current == meshIndex) parser.EndTriangle(lineNumber);
        block = Block::None;
        if (++current > meshIndex) break;
        // The brace may stand on the "TriM" line, giving 1, or on a later line, which then raises
        // depth from 0.
        if (current == meshIndex) depth = !line.empty() && line.back() == '{' ? 1 : 0;
        continue;
      }
      if (current != meshIndex) continue;
      if (line == "}") {
        if (block == Block::Triangle) parser.EndTriangle(lineNumber);
        block = Block::None;
      } else if (key == "Coor") {
        block = Block::Coordinates;
      } else if (key == "UVCo") {
        block = Block::TexCoords;
      } else if (key == "MshT") {
        if (block == Block::Triangle) parser.EndTriangle(lineNumber);
        block = Block::Triangle;
      } else if (key == "Vect" && block == Block::Coordinates) {
        auto v = parser.Numbers(lineNumber, line, 3);
        mesh.AddVertex(0, TVertex{v[0], v[1], v[2]});
      } else if (key == "Vect" && block == Block::TexCoords) {
        auto v = parser.Numbers(lineNumber, line, 2);
        mesh.AddTexCoord(TTexCoord{v[0], 1 - v[1]});
      } else if (key == "CNUV" && block == Block::Triangle) {
        parser.Corner(lineNumber, line);
      }
    }
    // With two meshes current ends at 1, so asking for mesh 2 fails and reports 2 meshes.
    if (current < static_cast<int64_t>(meshIndex))
      throw ModelFileError(std::string(file) + ": mesh " + std::to_string(meshIndex) +
                           " does not exist (the file holds " + std::to_string(current + 1) +
                           " meshes)");
    // The whole-file total can miss this: a stray "}" before the mesh offsets a brace left open
    // inside it.
    if (current == meshIndex && depth > 0)
      throw ModelFileError(std::string(file) + ": the data ends early (line " +
                           std::to_string(lineNumber) + ", inside an open block of mesh " +
                           std::to_string(meshIndex) + ")");
    // A last triangle block written without braces has no closing line, so the end of the data
    // finishes it.
    if (block == Block::Triangle && current == meshIndex) parser.EndTriangle(lineNumber);
  });
  // Runs after the whole mesh is read, since triangle blocks may come before the vertices they
  // refer to.
  CheckMeshIndices(mesh, file);
}

void RecreatePainter3DMaterials(TObjeto3D& mesh) {
  // Copies, because Clear empties the mesh they come from.
  std::vector<TFrame> frames = mesh.Frames();
  std::vector<TTexCoord> coords = mesh.TexCoords();
  std::vector<TTriangle> triangles = mesh.Triangles();
  mesh.Clear();
  for (auto& frame : frames) mesh.AddFrame(std::move(frame));
  // The order fixes the indices 0 to 3 assigned below.
  for (const char* name : {"SKIN0", "SKIN1", "SKIN2", "SKIN3"}) mesh.AddMaterial(name, 0);
  for (auto& t : triangles) {
    // Reads the coordinates as they were before stretching. A first corner at (0.75, 0.6) gives
    // material 1, and an index past the list makes at() throw.
    const TTexCoord& c = coords.at(t.TexCoord[0]);
    if (c.U < 0.5f && c.V >= 0.5f)
      t.Material = 0;
    else if (c.U >= 0.5f && c.V >= 0.5f)
      t.Material = 1;
    else if (c.U < 0.5f)
      t.Material = 2;
    else
      t.Material = 3;
    mesh.AddTriangle(t);
  }
  // Order and count stay the same, so the triangles' indices remain valid. Each coordinate is
  // stretched from its own quadrant: (0.75, 0.6) becomes (0.5, 0.2).
  for (TTexCoord c : coords) {
    if (c.U >= 0.5f) c.U -= 0.5f;
    if (c.V >= 0.5f) c.V -= 0.5f;
    mesh.AddTexCoord(TTexCoord{c.U * 2, c.V * 2});
  }
}

}  // namespace korvane
