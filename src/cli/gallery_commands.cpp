// korvane-cli gallery: the skin library as one static HTML page with a picture of every skin,
// team and face drawn on its model, for sharing or a server's download page. The page needs
// nothing from elsewhere: no scripts, its style inline, its pictures beside it.
#include <cstdio>
#include <filesystem>

#include "cli/cli_project.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/package_cli.h"
#include "cli/program_folder.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "project/workspace.h"
#include "skinlibrary/skin_library.h"
#include "skinlibrary/skin_thumbnails.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxGallerySide = 2048;
// Indexed by a view's Team; ViewCaption checks for 0 to 3 before it reads from here.
constexpr const char* kTeamNames[4] = {"Red", "Blue", "Green", "Gold"};

struct GalleryArgs {
  std::string Folder, Model;
  int Width = 160, Height = 200;
};

// Expects the home option to have been taken out already, since every unknown word starting with
// '-' is refused here. Options and the folder may come in any order, and a repeated option
// replaces the earlier value.
GalleryArgs ParseGalleryArgs(const std::vector<std::string>& args) {
  GalleryArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop does not read that word again as an option or as the
    // folder.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--model") {
      out.Model = value();
    } else if (a == "--size") {
      const std::string text = value();
      const size_t x = text.find_first_of("xX");
      int w = 0, h = 0;
      // "160x200" splits at index 3 into 160 and 200, while "8x200" is refused because 8 is below
      // 16. The test for a missing x has to come first: without an x there is no position to split
      // at, and the two substr calls are then skipped. Width and Height change only after both
      // numbers have passed.
      if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) ||
          !ParseInteger(text.substr(x + 1), h) || w < 16 || h < 16 || w > kMaxGallerySide ||
          h > kMaxGallerySide)
        throw UsageError("--size takes WIDTHxHEIGHT, each from 16 to " +
                         std::to_string(kMaxGallerySide) + " (\"" + text + "\" given)");
      out.Width = w;
      out.Height = h;
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option \"" + a + "\" for gallery");
    } else if (out.Folder.empty()) {
      out.Folder = a;
    } else {
      throw UsageError("gallery takes one folder");
    }
  }
  if (out.Folder.empty()) throw UsageError("gallery needs the folder for the page: gallery OUTDIR");
  return out;
}

// Converts to UTF-8 first and escapes afterwards, byte by byte. That works because each byte of a
// multi-byte UTF-8 character is 0x80 or above and so cannot equal one of the escaped characters;
// the unsigned cast keeps such bytes from counting as control characters. Line breaks and tabs
// become spaces. Quotes are escaped because the result also goes into double-quoted attributes.
std::string Html(const std::string& cp1252) {
  std::string out;
  for (char c : Cp1252ToUtf8(cp1252)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

// Letters, digits, '_' and '-' of a file name part; anything else becomes '_'.
std::string FilePart(const std::string& text) {
  std::string out;
  for (char c : text)
    out += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')
               ? c
               : '_';
  return out;
}

// Relative to the gallery folder, and used both as the copy target and as the image address in the
// page, so the two must come from this one function. Package "My Skins", code "abc" and team 1
// give "pictures/My_Skins-abc-team1.png"; a negative team or an empty face adds no part. FilePart
// leaves no character that HTML would need escaped, so the page inserts the name as it is.
std::string PictureName(const LibrarySkin& s, const ThumbnailView& v) {
  std::string name = FilePart(s.Package) + "-" + FilePart(s.Code);
  if (v.Team >= 0) name += "-team" + std::to_string(v.Team);
  if (!v.Face.empty()) name += "-" + FilePart(v.Face);
  return "pictures/" + name + ".png";
}

// The team is tried first, so a view with both a team and a face is captioned by its team, such as
// "Blue team" for 1. A face without a description shows its key, and a view matching neither falls
// back to the skin itself. The text is not escaped yet; the caller does that for the page.
std::string ViewCaption(const LibrarySkin& s, const ThumbnailView& v) {
  if (v.Team >= 0 && v.Team < 4) return std::string(kTeamNames[v.Team]) + " team";
  for (const LibraryFace& f : s.Faces)
    if (f.Key == v.Face) return f.Description.empty() ? f.Key : f.Description;
  return s.Description.empty() ? s.Code : s.Description;
}

// The class names used here must match those RunGallery writes into the page.
const char* kStyle =
    "body{font-family:sans-serif;background:#222;color:#eee;margin:1em}"
    "h2{border-bottom:1px solid #555}"
    "article{display:inline-block;vertical-align:top;background:#333;margin:.5em;padding:.5em;"
    "border-radius:4px}"
    "figure{display:inline-block;margin:.2em;text-align:center}"
    "figcaption{font-size:small}"
    ".state{color:#fb6;font-size:small}"
    ".package{color:#aaa;font-size:small}";

}  // namespace

// Works in three steps: choose the skins, have a picture made for each of their views, then write
// the page from the results. The page comes last, so when the picture step fails as a whole, an
// index.html from an earlier run stays untouched, though some pictures may already be new.
int RunGallery(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  // Has to come before ParseGalleryArgs, which knows no home option and would refuse it.
  const std::string home = TakeHomeOption(args);
  const GalleryArgs options = ParseGalleryArgs(args);

  Workspace ws(CliProgramFolder(home));
  ReadLibraryWorkspace(ws);
  ws.ResolveGameFolder(WineRegistry());
  // Needs both the game folder and the catalogue of the workspace, hence the two calls before it.
  const SkinLibrary library = ReadGameSkins(ws.GameFolder, ws.Catalogue);
  for (const std::string& note : library.Notes) PrintError("note: " + note);

  // Pointers into library.Skins, which is const and lives until the function returns. The
  // library's order is kept, and the page follows it.
  std::vector<const LibrarySkin*> skins;
  for (const LibrarySkin& s : library.Skins)
    if (options.Model.empty() || SameText(s.ModelName, options.Model) ||
        (!s.ModelPrefix.empty() && SameText(s.ModelPrefix, options.Model)))
      skins.push_back(&s);

  ThumbnailSettings settings;
  settings.ProgramFolder = ws.ProgramFolder();
  settings.CacheFolder = ProgramCacheFolder();
  settings.CliProgram = ExecutableFolder() + "/korvane-cli";
  settings.Width = options.Width;
  settings.Height = options.Height;
  std::vector<ThumbnailJob> jobs;
  std::vector<size_t> skinOfJob;
  // Flattens the views of all skins into one job list, with skinOfJob naming the skin of each job.
  // Three views of the first skin and one of the second give 0, 0, 0, 1. The numbers never fall,
  // and the page loop below relies on that.
  for (size_t i = 0; i < skins.size(); ++i)
    for (const ThumbnailView& v : ViewsOf(*skins[i])) {
      jobs.push_back({*skins[i], v});
      skinOfJob.push_back(i);
    }
  // Sized in advance and indexed by job, so a result lands in its own slot whatever order the jobs
  // finish in. An empty picture name means that the view has none.
  std::vector<std::string> pictures(jobs.size()), problems(jobs.size());
  try {
    files::CreateDirectories(files::JoinPath(options.Folder, "pictures"));
    MakeThumbnails(
        settings, jobs, [&](size_t job, const std::string& picture, const std::string& why) {
          if (picture.empty()) {
            problems[job] = why;
            return;
          }
          const std::string target =
              files::JoinPath(options.Folder, PictureName(jobs[job].Skin, jobs[job].View));
          // Caught here so that a failed copy costs this one picture and not the whole gallery.
          try {
            files::CopyFileReplace(picture, target, files::Links::Replace);
            // Set only after the copy has succeeded, so the page never refers to a picture that
            // was not copied.
            pictures[job] = PictureName(jobs[job].Skin, jobs[job].View);
          } catch (const std::exception& e) {
            problems[job] = e.what();
          }
        });
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kExitFailure;
  }

  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<title>Skins</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<h1>Skins</h1>\n";
  std::string model;
  size_t job = 0;
  for (size_t i = 0; i < skins.size(); ++i) {
    const LibrarySkin& s = *skins[i];
    // A heading is written whenever the model name changes, so skins of one model share a section
    // only while they stand next to each other. The test for the first skin is needed because
    // model starts empty: a skin with an empty model name would otherwise be written outside any
    // section.
    if (i == 0 || s.ModelName != model) {
      if (i) page += "</section>\n";
      model = s.ModelName;
      page += "<section>\n<h2>" + Html(model) +
              (s.ModelInstalled() ? "" : " (model not installed)") + "</h2>\n";
    }
    page += "<article class=\"skin\" data-package=\"" + Html(s.Package) + "\" data-code=\"" +
            Html(s.Code) + "\">\n";
    // job is not reset between skins: the loop goes on where the previous skin stopped and ends at
    // the first job of the next one. A skin without views passes through without a figure.
    for (; job < jobs.size() && skinOfJob[job] == i; ++job) {
      const std::string plainCaption = ViewCaption(s, jobs[job].View);
      const std::string caption = Html(plainCaption);
      // A view without a picture gets no figure, but its skin is still listed. The reason is
      // reported only when the model is installed and the skin has a file; the other cases are
      // passed over silently. The page takes the escaped caption, the console the plain one.
      if (!pictures[job].empty())
        page += "<figure><img src=\"" + pictures[job] + "\" width=\"" +
                std::to_string(options.Width) + "\" height=\"" + std::to_string(options.Height) +
                "\" alt=\"" + caption + "\"><figcaption>" + caption + "</figcaption></figure>\n";
      else if (s.ModelInstalled() && !s.Location.File.empty())
        PrintError("note: no picture of " + s.Package + "." + s.Code + " (" + plainCaption +
                   "): " + problems[job]);
    }
    page += "<p><b>" + Html(s.Description.empty() ? s.Code : s.Description) + "</b> <code>" +
            Html(s.Code) + "</code></p>\n";
    page += "<p class=\"package\">" + Html(s.Package) + "</p>\n";
    if (!s.Problems.empty()) page += "<p class=\"state\">" + Html(s.State()) + "</p>\n";
    page += "</article>\n";
  }
  // Closes the last section, which exists only if there was a skin. An empty selection still gives
  // a complete page and counts as success.
  if (!skins.empty()) page += "</section>\n";
  if (skins.empty()) page += "<p>No skins found.</p>\n";
  page += "</body>\n</html>\n";
  try {
    files::AtomicWrite(files::JoinPath(options.Folder, "index.html"), page);
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kExitFailure;
  }
  std::printf("%s\n", files::JoinPath(options.Folder, "index.html").c_str());
  return kExitOk;
}

}  // namespace korvane::cli
