// The demo project grown to many skins (its two skins' textures taken in turn), for measuring
// renders of many pictures: skins "s00", "s01", ... described "Skin 0", "Skin 1", ...
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace korvane::test {

// Rewrites the demo's project file at project with count skins in place of its two.
inline void GrowDemoSkins(const std::string& project, int count) {
  std::ifstream in(project, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t groups = text.find("[Groups]");
  std::string out = text.substr(0, groups) + "[Groups]\r\n";
  std::string sections;
  for (int i = 0; i < count; ++i) {
    const std::string code = std::string("s") + char('0' + i / 10 % 10) + char('0' + i % 10);
    const std::string from = i % 2 ? "stel" : "dsrt";
    out += code + "=Skin " + std::to_string(i) + "\r\n";
    for (const auto& [section, part] :
         {std::pair{1, "body"}, std::pair{2, "head"}, std::pair{3, "legs"}, std::pair{5, "talk"}})
      sections += "[" + code + "#" + std::to_string(section) +
                  "#< Default > ()]\r\nDescription=< Default >\r\nFilename=DemoTextures/" + from +
                  "_" + part + ".bmp\r\n";
  }
  std::ofstream(project, std::ios::binary | std::ios::trunc) << out + sections;
}

}  // namespace korvane::test
