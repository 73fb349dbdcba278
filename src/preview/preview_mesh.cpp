/*
 * Finds a model's mesh, in a game package or in a mesh file of its own, and turns it into the
 * arrays the preview draws. ReadPackageMesh chooses the source and reports errors. For a package,
 * LoadPackageMesh locates the file, reads the object, and has MeshSourceOf and ConvertMesh bring
 * classic, level-of-detail and skeletal meshes into one TObjeto3D. BuildActorMesh later takes the
 * faces of one texture slot from it and lays them out per frame. Counts and indices are checked
 * before they are used, and what does not fit ends in a PreviewMeshError.
 */
#include "preview/preview_mesh.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "models/mesh_file.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/zip_archive.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "util/strings.h"

namespace korvane {

namespace {

std::string N(int64_t n) {
  return std::to_string(n);
}

[[noreturn]] void Fail(const std::string& message) {
  throw PreviewMeshError(message);
}

// Mesh slot of a texture index; indices a triangle's byte cannot hold show nowhere.
uint8_t SlotOf(int32_t textureIndex) {
  // 254 is the last index that gets a slot; 255 and anything negative become kNoMaterial.
  return textureIndex >= 0 && textureIndex < 255 ? static_cast<uint8_t>(textureIndex) : kNoMaterial;
}

TTexCoord TexCoordOf(uint8_t u, uint8_t v) {
  // Bytes 0 to 255 map to 0 to 1, and v is turned over to count from the bottom edge: u 51, v 51
  // give 0.2 and 0.8.
  return {static_cast<float>(u / 255.0), static_cast<float>(1.0 - v / 255.0)};
}

int64_t FrameCountOf(const MeshSource& source) {
  // A count of zero or less is treated as a single frame, so callers can rely on at least 1.
  int64_t frames = source.FrameCount > 0 ? source.FrameCount : 1;
  if (frames > kMaxPreviewFrames)
    Fail("The mesh has " + N(frames) + " animation frames; the preview shows at most " +
         N(kMaxPreviewFrames) + ".");
  return frames;
}

void CheckBudget(int64_t frames, int64_t perFrameVertices, int64_t faces) {
  // The products are 64-bit. Callers have limited frames and the vertices per frame before this,
  // so the first product cannot overflow; it bounds the memory taken by the frames, the second
  // that of the actors' arrays.
  if (frames * perFrameVertices > kMaxPreviewFrameVertices ||
      frames * faces > kMaxPreviewFaceFrames)
    Fail("The mesh is too large to preview: " + N(frames) + " frames of " + N(perFrameVertices) +
         " vertices and " + N(faces) + " faces.");
}

void ConvertSequences(const MeshSource& source, TObjeto3D& target, int64_t& restFrame) {
  restFrame = -1;
  for (const MeshSequence& sequence : source.Sequences) {
    target.AddAnimation(sequence.Name, static_cast<uint32_t>(sequence.FirstFrame),
                        static_cast<uint32_t>(sequence.FrameCount), sequence.Rate);
    // If several sequences bear this name, the last one sets the rest frame; -1 means there was
    // none. The value is not checked here; ConvertMesh compares it with the frame count.
    if (SameText(sequence.Name, "breath1")) restFrame = sequence.FirstFrame;
  }
}

void ConvertClassic(const MeshSource& source, bool mirrorX, int64_t frames, TObjeto3D& target) {
  const int64_t perFrame = source.FrameVertexCount;
  if (perFrame < 0) Fail("The mesh has a negative vertex count per frame (" + N(perFrame) + ").");
  // Triangles hold 16-bit vertex numbers, so this limit must be checked before the casts further
  // down.
  if (perFrame > static_cast<int64_t>(TObjeto3D::MaxVertices))
    Fail("The mesh has " + N(perFrame) + " vertices per frame; at most " +
         N(TObjeto3D::MaxVertices) + " can be shown.");
  const int64_t triangles = static_cast<int64_t>(source.Triangles.size());
  CheckBudget(frames, perFrame, triangles);
  // Surplus vertices are tolerated and ignored; too few would make the loop below read past the
  // end.
  if (frames * perFrame > static_cast<int64_t>(source.Vertices.size()))
    Fail("The mesh holds " + N(static_cast<int64_t>(source.Vertices.size())) +
         " vertices, fewer than its " + N(frames) + " frames of " + N(perFrame) + " need.");
  // Every triangle brings three texture coordinates of its own, none shared, so their number is
  // three times the triangles and must fit the 16-bit index as well.
  if (triangles * 3 > static_cast<int64_t>(TObjeto3D::MaxTexCoords))
    Fail("The mesh has " + N(triangles) + " triangles; at most " + N(TObjeto3D::MaxTexCoords / 3) +
         " can be shown.");

  const float sign = mirrorX ? -1.0f : 1.0f;
  for (int64_t f = 0; f < frames; ++f) {
    TFrame frame(static_cast<size_t>(perFrame));
    for (int64_t i = 0; i < perFrame; ++i) {
      // Vertices are stored frame after frame: with 390 per frame, vertex 5 of frame 2 is entry 2
      // * 390 + 5 = 785.
      const UTMeshVector& v = source.Vertices[static_cast<size_t>(f * perFrame + i)];
      frame[static_cast<size_t>(i)] = {v.X * sign, v.Y, v.Z};
    }
    target.AddFrame(std::move(frame));
  }

  for (int64_t t = 0; t < triangles; ++t) {
    const UTMeshTriangle& triangle = source.Triangles[static_cast<size_t>(t)];
    for (int c = 0; c < 3; ++c) {
      // With no vertices per frame any triangle fails here, since no index is below 0 and in range
      // at once.
      if (triangle.VertexIndex[c] < 0 || triangle.VertexIndex[c] >= perFrame)
        Fail("Triangle " + N(t) + " refers to vertex " + N(triangle.VertexIndex[c]) +
             ", but a frame holds " + N(perFrame) + " vertices.");
      target.AddTexCoord(TexCoordOf(triangle.UV[c].U, triangle.UV[c].V));
    }
    // Index of this triangle's first coordinate. It is right because ConvertMesh cleared target
    // beforehand: after triangle 4 there are 15 coordinates, so n is 12.
    const uint16_t n = static_cast<uint16_t>(target.TexCoords().size() - 3);
    TTriangle face;
    for (int c = 0; c < 3; ++c) {
      // Negating X turns the winding of each face round, so a mirrored mesh takes its corners as
      // 2, 1, 0 to keep the front at the front. Coordinates are swapped together with their
      // vertices: for n = 12 they become 14, 13, 12.
      const int from = mirrorX ? 2 - c : c;
      face.Vertex[c] = static_cast<uint16_t>(triangle.VertexIndex[from]);
      face.TexCoord[c] = static_cast<uint16_t>(n + from);
    }
    face.Material = SlotOf(triangle.TextureIndex);
    target.AddTriangle(face);
  }
}

void ConvertLod(const MeshSource& source, bool mirrorX, int64_t frames, TObjeto3D& target) {
  // A skeletal mesh has its positions in Points, the other kinds in Vertices; the layout is
  // treated the same from here on.
  const std::span<const UTMeshVector> positions = source.Skeletal ? source.Points : source.Vertices;
  const int64_t perFrame = source.FrameVertexCount;
  const int64_t special = source.SpecialVertexCount;
  const int64_t wedges = static_cast<int64_t>(source.Wedges.size());
  const int64_t faces = static_cast<int64_t>(source.Faces.size());
  if (perFrame < 0 || special < 0)
    Fail("The mesh has a negative vertex count (" + N(perFrame) + " per frame, " + N(special) +
         " special).");
  // Each wedge becomes a vertex of the target, so the limit applies to wedges and not to the
  // vertices of the source.
  if (wedges > static_cast<int64_t>(TObjeto3D::MaxVertices))
    Fail("The mesh has " + N(wedges) + " wedges; at most " + N(TObjeto3D::MaxVertices) +
         " can be shown.");
  CheckBudget(frames, wedges, faces);

  int64_t highest = -1;
  for (const UTMeshWedge& wedge : source.Wedges)
    highest = std::max<int64_t>(highest, wedge.VertexIndex);
  // The last frame reaches furthest, so testing it covers the earlier ones. With 4 special
  // vertices, 3 frames of 100 and highest 99, the last position read is 4 + 200 + 99 = 303, so at
  // least 304 are needed.
  if (wedges > 0 &&
      special + (frames - 1) * perFrame + highest >= static_cast<int64_t>(positions.size()))
    Fail("The mesh's wedges refer to vertex " + N(highest) + " of " + N(frames) +
         " frames, but it holds " + N(static_cast<int64_t>(positions.size())) +
         (source.Skeletal ? " points." : " vertices."));

  const float sign = mirrorX ? -1.0f : 1.0f;
  for (int64_t f = 0; f < frames; ++f) {
    TFrame frame(static_cast<size_t>(wedges));
    // The special vertices stand once, before the first frame, and are skipped. With 4 of them and
    // 100 vertices per frame, frame 2 starts at 204.
    const int64_t base = special + f * perFrame;
    for (int64_t w = 0; w < wedges; ++w) {
      const UTMeshVector& v =
          positions[static_cast<size_t>(base + source.Wedges[static_cast<size_t>(w)].VertexIndex)];
      frame[static_cast<size_t>(w)] = {v.X * sign, v.Y, v.Z};
    }
    target.AddFrame(std::move(frame));
  }
  // One coordinate per wedge, in the same order as the vertices, so a wedge number serves as both
  // indices in the faces below. Wedges that share a position but differ in texture coordinate thus
  // stay apart.
  for (const UTMeshWedge& wedge : source.Wedges) target.AddTexCoord(TexCoordOf(wedge.U, wedge.V));

  // Skeletal faces are taken in the opposite corner order to the others, and mirroring turns the
  // order once more. So exactly one of the two reverses the corners, while a mirrored skeletal
  // mesh is taken as stored.
  const bool reversed = mirrorX != source.Skeletal;
  for (int64_t i = 0; i < faces; ++i) {
    const UTMeshFace& face = source.Faces[static_cast<size_t>(i)];
    TTriangle triangle;
    for (int c = 0; c < 3; ++c) {
      const int32_t w = face.WedgeIndex[reversed ? 2 - c : c];
      if (w < 0 || w >= wedges)
        Fail("Face " + N(i) + " refers to wedge " + N(w) + ", but the mesh has " + N(wedges) + ".");
      triangle.Vertex[c] = static_cast<uint16_t>(w);
      triangle.TexCoord[c] = static_cast<uint16_t>(w);
    }
    // A face whose material is missing is shown by no section.
    triangle.Material =
        face.MaterialIndex >= 0 &&
                face.MaterialIndex < static_cast<int32_t>(source.Materials.size())
            ? SlotOf(source.Materials[static_cast<size_t>(face.MaterialIndex)].TextureIndex)
            : kNoMaterial;
    target.AddTriangle(triangle);
  }
}

}  // namespace

MeshSource MeshSourceOf(const TUTObjectClassMesh& mesh) {
  // The mesh must have been read with ReadObject before this is called.
  mesh.CheckRead();
  MeshSource source;
  source.Vertices = mesh.FramePositions();
  source.Triangles = mesh.Triangles;
  source.FrameVertexCount = mesh.FrameVertexCount;
  source.FrameCount = mesh.FrameCount;
  const TUTPackage* package = mesh.Package();
  // Sequence names are kept as references into the package's name table; a mesh without a package
  // gets empty names, and its sequences still keep their frames.
  for (const TUT_Struct_AnimSeq& sequence : mesh.AnimSequences)
    source.Sequences.push_back({package ? package->GetName(sequence.Name) : std::string(),
                                sequence.StartFrame, sequence.NumFrames, sequence.Rate});
  if (const auto* lod = dynamic_cast<const TUTObjectClassLodMesh*>(&mesh)) {
    source.Wedges = lod->Wedges;
    source.Faces = lod->Faces;
    source.Materials = lod->Materials;
    source.SpecialVertexCount = lod->SpecialVertexCount;
  }
  // Tested separately and not as an else branch: ConvertLod needs the wedges and faces from the
  // block above together with these points.
  if (const auto* skeletal = dynamic_cast<const TUTObjectClassSkeletalMesh*>(&mesh)) {
    source.Points = skeletal->Points;
    source.Skeletal = true;
  }
  return source;
}

void ConvertMesh(const MeshSource& source, bool mirrorX, TObjeto3D& target) {
  // Starts from an empty target, which the texture coordinate numbering depends on. After an
  // exception it may hold sequences and some of the frames, so the caller has to clear it, as
  // Preview::LoadObject does.
  target.Clear();
  const int64_t frames = FrameCountOf(source);
  int64_t restFrame = -1;
  ConvertSequences(source, target, restFrame);
  // The data decides, not the class: a level-of-detail mesh without faces of its own is converted
  // from its triangles.
  if (source.Faces.empty())
    ConvertClassic(source, mirrorX, frames, target);
  else
    ConvertLod(source, mirrorX, frames, target);
  // A "breath1" that starts outside the frames cannot be the rest pose; frame 0 stays.
  if (restFrame >= 0 && restFrame < frames)
    target.SetCurrentFrame(static_cast<uint32_t>(restFrame));
}

void BuildActorMesh(const TObjeto3D& mesh, int slot, ActorMesh& out,
                    const std::function<void(size_t frame)>& onFrame) {
  // out is emptied first, so a slot without faces ends with a face count of 0 and empty arrays.
  out.Clear();
  const std::vector<TFrame>& frames = mesh.Frames();
  const std::vector<TTriangle>& triangles = mesh.Triangles();
  const std::vector<TTexCoord>& coords = mesh.TexCoords();
  // All frames must match frame 0 in size, because the faces' indices are checked once against
  // this number and then used in every frame. Without frames it is 0, and any face of this slot
  // fails the check below.
  const size_t perFrame = frames.empty() ? 0 : frames[0].size();
  for (size_t f = 1; f < frames.size(); ++f)
    if (frames[f].size() != perFrame)
      Fail("Frame " + N(static_cast<int64_t>(f)) + " of the mesh holds " +
           N(static_cast<int64_t>(frames[f].size())) + " vertices, frame 0 holds " +
           N(static_cast<int64_t>(perFrame)) + ".");

  // Pointers into the mesh's own triangle list, valid while mesh is unchanged, which holds for the
  // length of this call.
  std::vector<const TTriangle*> chosen;
  for (const TTriangle& t : triangles) {
    // Only this slot's faces are checked and copied. Faces marked kNoMaterial are in no section.
    if (t.Material != slot) continue;
    for (int c = 0; c < 3; ++c)
      if (t.Vertex[c] >= perFrame || t.TexCoord[c] >= coords.size())
        Fail("A face of the mesh refers to a vertex or texture coordinate it does not hold.");
    chosen.push_back(&t);
  }

  const size_t faceCount = chosen.size();
  // Floats per frame, at nine for each face: three corners of three coordinates. With 10 faces,
  // frame 3 starts at 270.
  const size_t stride = faceCount * ActorMesh::FloatsPerFace;
  out.FaceCount = faceCount;
  out.FrameCount = frames.size();
  out.Positions.resize(stride * frames.size());
  out.Normals.resize(stride * frames.size());
  // Texture coordinates do not change from frame to frame, so they are stored once, six floats per
  // face and in the same face order as the positions.
  out.TexCoords.reserve(faceCount * 6);
  for (const TTriangle* t : chosen)
    for (int c = 0; c < 3; ++c) {
      out.TexCoords.push_back(coords[t->TexCoord[c]].U);
      out.TexCoords.push_back(coords[t->TexCoord[c]].V);
    }

  for (size_t f = 0; f < frames.size(); ++f) {
    if (onFrame) onFrame(f);
    const TFrame& frame = frames[f];
    float* p = out.Positions.data() + f * stride;
    float* n = out.Normals.data() + f * stride;
    for (const TTriangle* t : chosen) {
      const TVertex& a = frame[t->Vertex[0]];
      const TVertex& b = frame[t->Vertex[1]];
      const TVertex& c = frame[t->Vertex[2]];
      // Flat normal (b - a) x (c - a); a face without area gets none.
      const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
      // Computed in double so that little is lost on small faces. For corners (0,0,0), (2,0,0) and
      // (0,3,0) the product is (0,0,6), its length 6 and the normal (0,0,1).
      const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
      double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      // The test for a finite length also catches broken coordinates in the mesh, which would
      // otherwise spread into the normals as NaN.
      if (length > 0 && std::isfinite(length)) {
        nx /= length;
        ny /= length;
        nz /= length;
      } else {
        nx = ny = nz = 0;
      }
      const TVertex* corners[3] = {&a, &b, &c};
      // The three corners get the same normal, which gives each face a flat look; vertices are not
      // shared between faces.
      for (int k = 0; k < 3; ++k) {
        *p++ = corners[k]->X;
        *p++ = corners[k]->Y;
        *p++ = corners[k]->Z;
        *n++ = static_cast<float>(nx);
        *n++ = static_cast<float>(ny);
        *n++ = static_cast<float>(nz);
      }
    }
  }
}

std::vector<ActorAnimation> ActorAnimationsOf(const TObjeto3D& mesh) {
  std::vector<ActorAnimation> animations;
  for (const TaggedName& entry : mesh.Animations()) {
    // First frame and frame count are packed into the one value of the entry and are taken out by
    // these two functions.
    const int start = static_cast<int>(TObjeto3D::SequenceFirstFrame(entry.Value));
    const int count = static_cast<int>(TObjeto3D::SequenceFrameCount(entry.Value));
    // The last frame is inclusive: a sequence starting at 10 with 5 frames ends at 14.
    animations.push_back({entry.Name, start, start + count - 1});
  }
  return animations;
}

std::string MeshPackageFolder(GameId game, const std::string& gameFolder, const Registry& registry,
                              const std::string& programFolder) {
  // Only for this game does the folder from the project take precedence. For the others, or when
  // it is empty, the folder is worked out with the help of the registry and the program folder.
  if (game == kModelGameUnrealTournament && !gameFolder.empty())
    return files::IncludeTrailingSeparator(files::ToNativeSeparators(gameFolder)) + "System/";
  return GameSystemFolder(game, registry, programFolder).Folder;
}

namespace {

// Refuses empty names, the two dot names, both kinds of slash and a NUL, which would cut the path
// short in system calls that take C strings.
bool IsSafePackageName(const std::string& packageName) {
  return !(packageName.empty() || packageName == "." || packageName == ".." ||
           packageName.find_first_of("/\\") != std::string::npos ||
           packageName.find('\0') != std::string::npos);
}

std::vector<std::string> SearchedFolders(const std::string& folder,
                                         const std::string& programFolder,
                                         const std::string& sourceFolder) {
  std::vector<std::string> folders;
  // The order is the order of search: game, program, then the folder the model came from, so the
  // earliest copy of a package is used.
  for (const std::string& where : {folder, programFolder, sourceFolder}) {
    if (where.empty()) continue;
    const std::string f = files::IncludeTrailingSeparator(files::ToNativeSeparators(where));
    // Compared after separators and the trailing one have been made uniform, so the same folder
    // written with and without a final slash is searched and named once.
    if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
  }
  return folders;
}

}  // namespace

std::optional<std::string> FindMeshPackage(const std::string& folder,
                                           const std::string& programFolder,
                                           const std::string& packageName,
                                           const std::string& sourceFolder) {
  // The name comes from a model file: it must not lead outside the folders searched.
  if (!IsSafePackageName(packageName)) return std::nullopt;
  const std::string fileName = packageName + ".U";
  for (const std::string& where : SearchedFolders(folder, programFolder, sourceFolder)) {
    std::optional<std::string> path = files::ResolveInFolder(where, fileName);
    // A folder without the file is simply passed over; the caller learns only that none had it.
    if (path && files::FileExists(*path)) return path;
  }
  return std::nullopt;
}

std::string MeshPackageNotFoundMessage(const std::string& folder, const std::string& programFolder,
                                       const std::string& packageName,
                                       const std::string& sourceFolder) {
  if (!IsSafePackageName(packageName))
    return std::string(kMeshPackageNotFound) + ": \"" + packageName +
           "\" is not the name of a package file.";
  std::string where;
  const std::vector<std::string> folders = SearchedFolders(folder, programFolder, sourceFolder);
  for (size_t i = 0; i < folders.size(); ++i)
    where += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
  return std::string(kMeshPackageNotFound) + ": " + packageName + ".u is in none of the folders " +
         where + ".";
}

std::string MeshPackageReachNote(const std::string& folder, const std::string& programFolder,
                                 const std::string& packageName, const std::string& sourceFolder) {
  // Searched without the source folder: a package found in one of the two lasting places needs no
  // note, and the result is empty.
  if (FindMeshPackage(folder, programFolder, packageName)) return {};
  const std::string file = packageName + ".u";
  // Without a game folder the System folder is only a guess, not worth naming.
  const std::string fix =
      files::DirectoryExists(folder)
          ? "To fix it, copy " + file + " into the game's System folder (" +
                files::IncludeTrailingSeparator(files::ToNativeSeparators(folder)) +
                ") or set the game folder in Edit > Preferences."
          : "To fix it, set the game folder in Edit > Preferences and copy " + file +
                " into its System folder.";
  const std::optional<std::string> onlySource =
      FindMeshPackage(folder, programFolder, packageName, sourceFolder);
  if (!onlySource)
    return MeshPackageNotFoundMessage(folder, programFolder, packageName, sourceFolder) +
           " The preview cannot show this model. " + fix;
  return "The preview finds the mesh package " + file + " only in " +
         files::ExtractFilePath(*onlySource) +
         ", the folder the model was compiled from: it is neither in the game's System folder nor "
         "in the program folder. If that folder is moved or deleted, the preview cannot show this "
         "model. " +
         fix;
}

void LoadPackageMesh(TObjeto3D& target, const std::string& meshReference, bool mirrorX,
                     const std::string& folder, const std::string& programFolder,
                     const std::string& sourceFolder) {
  target.Clear();
  // The reference is split at its first dot: "Pack.Group.Body" gives package "Pack" and object
  // "Group.Body". Without a dot the whole text is the package and the object name is empty.
  const size_t dot = meshReference.find('.');
  const std::string packageName = meshReference.substr(0, dot);
  const std::string objectName =
      dot == std::string::npos ? std::string() : meshReference.substr(dot + 1);

  std::optional<std::string> path =
      FindMeshPackage(folder, programFolder, packageName, sourceFolder);
  if (!path) Fail(MeshPackageNotFoundMessage(folder, programFolder, packageName, sourceFolder));

  // The factory is shared by the program, so the classes are registered only when one of them is
  // not yet known. It must happen before the package's objects are asked for an instance.
  if (!UTClassFactory().Find("LodMesh")) RegisterReaderClasses();
  TUTPackage package(*path);
  int32_t index = -1;
  // Tried from the most special class to the most general, and the first match ends the search.
  for (const char* className : {"skeletalmesh", "lodmesh", "mesh"}) {
    index = package.FindExport(objectName, className);
    if (index >= 0) break;
  }
  if (index < 0) Fail(kMeshNotFoundInPackage);
  TUTExportTableObjectData* entry = package.GetExport(index);
  const std::string className = LowerCase(entry->GetClassName());
  if (className != "mesh" && className != "lodmesh" && className != "skeletalmesh")
    Fail(kInvalidMesh);
  auto* mesh = dynamic_cast<TUTObjectClassMesh*>(entry->GetInstance());
  if (!mesh) Fail(kInvalidMesh);

  mesh->ReadObject(true);
  // The object is released whether or not conversion succeeds, and only after it, because
  // MeshSourceOf and ConvertMesh work on what ReadObject loaded.
  try {
    ConvertMesh(MeshSourceOf(*mesh), mirrorX, target);
  } catch (...) {
    mesh->ReleaseObject();
    throw;
  }
  mesh->ReleaseObject();
}

// Tells LoadObject whether a model without a package reference has anything to read; nothing is
// decoded. The file may be on disk or, for a ".kvrez" model, an entry of the archive, matched by
// bare file name whatever its folder inside.
bool HasModelMeshFile(const TModelo& model) {
  if (model.MeshFile.empty()) return false;
  if (files::FileExists(model.MeshFile)) return true;
  const std::string modelFile = model.ModelFilePath();
  if (!SameText(files::ExtractFileExt(modelFile), ".kvrez") || !files::FileExists(modelFile))
    return false;
  try {
    const std::string name = files::ExtractFileName(model.MeshFile);
    for (const std::string& entry : zip::ListEntries(modelFile))
      if (SameText(files::ExtractFileName(entry), name)) return true;
  } catch (const std::exception&) {
  }
  return false;
}

bool LoadModelMeshFile(TObjeto3D& target, const TModelo& model) {
  target.Clear();
  if (model.MeshFile.empty()) return false;
  const std::string modelFile = model.ModelFilePath();
  const std::string name = files::ExtractFileName(model.MeshFile);
  std::optional<std::vector<uint8_t>> bytes;
  // A compressed model's own mesh file is the one inside it.
  if (SameText(files::ExtractFileExt(modelFile), ".kvrez") && files::FileExists(modelFile))
    bytes = zip::ExtractEntry(modelFile, name, kMaxMeshFileBytes);
  // The file on disk is used only when the archive gave nothing. Both ways have the same size
  // limit.
  if (!bytes && files::FileExists(model.MeshFile))
    bytes = files::ReadFileBytes(model.MeshFile, kMaxMeshFileBytes);
  if (!bytes) return false;
  // False stands for "not found" only; an unreadable file leaves as an exception from the decoder.
  // The model's MirrorX is not passed on here, it applies to package meshes.
  DecodeMeshFile(*bytes, model.MeshFile, target);
  return true;
}

bool ReadPackageMesh(TObjeto3D& target, const TModelo& model, const std::string& folder,
                     const std::string& programFolder, Dialogs& dialogs) {
  // Restores the cursor on every way out. It is declared before the try block, so it lives until
  // after an error box has been closed.
  struct BusyCursor {
    Dialogs& D;
    explicit BusyCursor(Dialogs& d) : D(d) { D.SetBusyCursor(true); }
    ~BusyCursor() { D.SetBusyCursor(false); }
  } busy(dialogs);
  try {
    // A package reference takes precedence; the mesh file is used only when the model has none.
    if (model.Mesh.empty()) {
      if (LoadModelMeshFile(target, model)) return true;
      throw PreviewMeshError("The mesh file " + model.MeshFile + " was not found.");
    }
    LoadPackageMesh(target, model.Mesh, model.MirrorX, folder, programFolder, model.SourceFolder);
    return true;
  } catch (const std::exception& error) {
    // Errors end here: the user has seen the message, and the caller gets just false, with target
    // possibly left half filled.
    dialogs.MessageBox(error.what(), "ERROR", MsgIcon::Error);
  } catch (...) {
    dialogs.MessageBox("The mesh could not be read.", "ERROR", MsgIcon::Error);
  }
  return false;
}

}  // namespace korvane
