/*
 * Connects a model already read from a game package to the model extension generator. The
 * description is turned into a plain request, and a callable wraps that step together with the
 * generator call, so the package import can run it without knowing about folders, dialogs or
 * status reports.
 */
#include "modelcompiler/package_import_generate.h"

#include <utility>

namespace korvane {

ModelExtensionRequest PackageModelRequest(const PackageModelOutput& output) {
  ModelExtensionRequest request;
  request.BasePath = output.BasePath;
  request.SourceKind = output.SourceKind;
  request.MeshPackage = output.MeshPackage;
  request.MeshName = output.MeshName;
  request.MirrorX = output.MirrorX;
  request.Pose = output.Pose;
  request.SourceFolder = output.SourceFolder;
  request.UseCompression = output.UseCompression;
  request.Ams.AMS = output.AMS;
  request.Ams.TalkTextureID = output.TalkTextureID;
  request.Ams.HighestSkinNumber = output.HighestSkinNumber;
  request.Ams.bRelaxedSkinRules = output.bRelaxedSkinRules;
  request.Ams.OldTextureNames = output.OldTextureNames;
  request.Ams.ChangesWithTeam = output.ChangesWithTeam;
  request.Ams.ChangesWithFace = output.ChangesWithFace;
  request.WithMeshFile = false;
  request.Name = output.Name;
  request.FaceSkin = output.FaceSkin;
  request.FixedSkin = output.FixedSkin;
  request.TeamSkin1 = output.TeamSkin1;
  request.TeamSkin2 = output.TeamSkin2;
  request.TeamSkin = output.TeamSkin;
  request.Shipped = output.Shipped;
  return request;
}

PackageModelGenerator PackageModelExtensionWriter(const std::string& programFolder,
                                                  Dialogs& dialogs, StatusFn status,
                                                  GenerationResult* result) {
  // The folder is copied and status is moved in, but dialogs and result are held by reference and
  // by pointer, so both must outlive the returned function. Each call overwrites *result, also
  // when no extension was written.
  return [programFolder, &dialogs, status = std::move(status), result](
             const TObjeto3D& mesh, const PackageModelOutput& output) {
    GenerationResult written =
        GenerateModelExtension(mesh, PackageModelRequest(output), programFolder, dialogs, status);
    // Taken before written is moved away, so the return value does not depend on a moved-from
    // object.
    const bool extensionWritten = written.ExtensionWritten;
    if (result) *result = std::move(written);
    return extensionWritten;
  };
}

}  // namespace korvane
