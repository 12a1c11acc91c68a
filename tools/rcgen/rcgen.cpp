// Writes a program's registered resources as input for the Windows resource
// compiler, so that each is written once, in the program's own sources:
//   rcgen FOLDER NAME
// makes FOLDER/NAME.rc with its dialog templates, their initialisation data
// (resource type 240, FOLDER/NAME-dlginit-<id>.bin), its icons (FOLDER/NAME-<id>.ico),
// its version record and FOLDER/NAME.manifest. Built and run on the build
// machine, linked with the program's resource sources.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/afxres.h"
#include "framework/resources.h"
#include "framework/xpm.h"

namespace afx {

// Does nothing here, since this tool fetches the version record itself through AfxFindVersion in
// main.
void VersionRegistered() {}

}  // namespace afx

namespace {

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// A string literal of the resource script; its texts are 8-bit.
std::string Quoted(const char* text)
{
    // Inside a script string a quote is doubled and a backslash is escaped by another, so a\b"c
    // comes out as "a\\b""c". A null text gives the empty literal "", so callers can pass optional
    // fields unchecked.
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"')
            out += "\"\"";
        else if (*c == '\\')
            out += "\\\\";
        else
            out += *c;
    }
    return out + "\"";
}

void WriteDialog(std::ostream& rc, UINT id, const DialogTemplate& dialog)
{
    rc << id << " DIALOGEX " << dialog.x << ", " << dialog.y << ", " << dialog.cx << ", " << dialog.cy << "\n"
       << "STYLE " << Hex(dialog.style) << "\n"
       << "EXSTYLE " << Hex(dialog.exStyle) << "\n"
       << "CAPTION " << Quoted(dialog.caption) << "\n";
    // The DS_SETFONT bit says that font data follows in the template, so the FONT statement is
    // written only together with it.
    if (dialog.style & DS_SETFONT) {
        rc << "FONT " << dialog.pointSize << ", " << Quoted(dialog.fontName) << ", " << dialog.weight << ", "
           << (dialog.italic ? 1 : 0) << ", " << Hex(dialog.charset) << "\n";
    }
    rc << "BEGIN\n";
    // Item order matters: Windows takes the tab order of a dialog from the order of its controls.
    for (const DialogItemTemplate& item : dialog.items) {
        // The child and visible bits are added to each item's own style, so a style of 0x10000 is
        // written as 0x50010000.
        rc << "    CONTROL " << Quoted(item.text) << ", " << item.id << ", " << Quoted(ClassOf(item.kind).name) << ", "
           << Hex(WS_CHILD | WS_VISIBLE | item.style) << ", " << item.x << ", " << item.y << ", " << item.cx << ", "
           << item.cy << "\n";
    }
    rc << "END\n\n";
}

// Appends the low bytes of value, least significant first, as icon files store numbers: Put(out,
// 744, 4) adds E8 02 00 00. Higher bytes that do not fit are dropped.
void Put(std::string& out, unsigned long value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One 32 x 32 image of up to 16 colours, with its transparency mask.
std::optional<std::string> IconFile(const afx::Image& image)
{
    std::vector<std::uint32_t> palette;
    std::vector<int> indices;
    for (const std::uint32_t pixel : image.pixels) {
        // A fully transparent pixel becomes black whatever colour it carries, because Windows
        // combines the colours under the mask with the background by XOR, and only zero leaves
        // that unchanged. Any other alpha counts as opaque.
        const std::uint32_t colour = (pixel >> 24) ? (pixel & 0xFFFFFF) : 0;
        std::size_t index = 0;
        while (index < palette.size() && palette[index] != colour) ++index;
        // Colours are numbered in order of first appearance, and indices stays parallel to
        // image.pixels.
        if (index == palette.size()) palette.push_back(colour);
        indices.push_back(static_cast<int>(index));
    }
    // Four bits per pixel can address 16 colours. Transparency uses up black's entry, so 16 other
    // colours plus a transparent pixel make 17 and are refused. A width divisible by 8 lets each
    // mask row fill whole bytes.
    if (palette.size() > 16 || image.width % 8 != 0) return std::nullopt;
    // The header and the sizes below count on a full table of 16 entries, so a shorter palette is
    // padded with black.
    palette.resize(16, 0);
    const auto width = static_cast<unsigned long>(image.width);
    const auto height = static_cast<unsigned long>(image.height);
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 32 gives 16 colour bytes and 4
    // mask bytes; a width of 40 gives 20 and, rounded up from 5, 8.
    const unsigned long colourRow = (width / 2 + 3) / 4 * 4;
    const unsigned long maskRow = (width / 8 + 3) / 4 * 4;
    // Header, palette and both bitmaps: for 32 x 32 that is 40 + 64 + (16 + 4) * 32 = 744 bytes.
    const unsigned long imageSize = 40 + 16 * 4 + (colourRow + maskRow) * height;

    std::string ico;
    Put(ico, 0, 2);  // an icon file with one image
    Put(ico, 1, 2);
    Put(ico, 1, 2);
    // The directory has one byte for each dimension; 256 is stored as 0, which the format reads as
    // 256.
    Put(ico, width, 1);
    Put(ico, height, 1);
    Put(ico, 16, 1);
    Put(ico, 0, 1);
    Put(ico, 1, 2);  // planes
    Put(ico, 4, 2);  // bits per pixel
    Put(ico, imageSize, 4);
    // Offset of the image data: 6 bytes of file header plus one directory entry of 16.
    Put(ico, 22, 4);
    Put(ico, 40, 4);  // BITMAPINFOHEADER; the height counts both masks
    Put(ico, width, 4);
    Put(ico, height * 2, 4);
    Put(ico, 1, 2);
    Put(ico, 4, 2);
    Put(ico, 0, 4);
    Put(ico, (colourRow + maskRow) * height, 4);
    Put(ico, 0, 4);
    Put(ico, 0, 4);
    Put(ico, 16, 4);
    Put(ico, 0, 4);
    // Written low byte first, 0xRRGGBB lands in the file as blue, green, red and a zero, the order
    // a bitmap palette needs.
    for (const std::uint32_t colour : palette)
        Put(ico, ((colour & 0xFF) << 0) | (((colour >> 8) & 0xFF) << 8) | (((colour >> 16) & 0xFF) << 16), 4);
    for (unsigned long y = height; y-- > 0;) {  // bottom-up
        std::string row(colourRow, '\0');
        for (unsigned long x = 0; x < width; ++x) {
            const auto index = static_cast<unsigned>(indices[y * width + x]);
            // Two pixels share a byte, the left one in the high half: indices 3 and 5 make 0x35.
            row[x / 2] = static_cast<char>(static_cast<unsigned char>(row[x / 2]) | (x % 2 == 0 ? index << 4 : index));
        }
        ico += row;
    }
    for (unsigned long y = height; y-- > 0;) {
        std::string row(maskRow, '\0');
        for (unsigned long x = 0; x < width; ++x) {
            // A set bit means transparent, and the leftmost pixel has the highest bit: x = 10 sets
            // 0x20 in byte 1. The mask alone tells transparent pixels from truly black ones.
            if ((image.pixels[y * width + x] >> 24) == 0)
                row[x / 8] = static_cast<char>(static_cast<unsigned char>(row[x / 8]) | (0x80u >> (x % 8)));
        }
        ico += row;
    }
    return ico;
}

void WriteVersion(std::ostream& rc, const VersionInfo& v)
{
    const auto numbers = [](const WORD(&n)[4]) {
        return std::to_string(n[0]) + ", " + std::to_string(n[1]) + ", " + std::to_string(n[2]) + ", " +
               std::to_string(n[3]);
    };
    char block[16];
    // The block name is language and code page in hexadecimal, such as 040904B0 for 0x0409 and
    // 1200. It must agree with the Translation value below, by which readers find these strings.
    std::snprintf(block, sizeof block, "%04X%04X", v.language, v.codePage);
    rc << "1 VERSIONINFO\n"
       << "FILEVERSION " << numbers(v.fileVersion) << "\n"
       << "PRODUCTVERSION " << numbers(v.productVersion) << "\n"
       << "FILEFLAGSMASK " << Hex(v.flagsMask) << "\n"
       << "FILEFLAGS " << Hex(v.flags) << "\n"
       << "FILEOS " << Hex(v.os) << "\n"
       << "FILETYPE " << Hex(v.fileType) << "\n"
       << "FILESUBTYPE " << Hex(v.fileSubtype) << "\n"
       << "BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"" << block << "\"\n        BEGIN\n";
    const std::pair<const char*, LPCSTR> entries[] = {
        {"Comments", v.comments},
        {"CompanyName", v.companyName},
        {"FileDescription", v.fileDescription},
        {"FileVersion", v.fileVersionText},
        {"InternalName", v.internalName},
        {"LegalCopyright", v.legalCopyright},
        {"LegalTrademarks", v.legalTrademarks},
        {"OriginalFilename", v.originalFilename},
        {"PrivateBuild", v.privateBuild},
        {"ProductName", v.productName},
        {"ProductVersion", v.productVersionText},
        {"SpecialBuild", v.specialBuild},
    };
    // A field that is null is still written, as an empty string.
    for (const auto& [name, value] : entries) rc << "            VALUE \"" << name << "\", " << Quoted(value) << "\n";
    rc << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n"
       << "        VALUE \"Translation\", " << Hex(v.language) << ", " << v.codePage << "\n"
       << "    END\nEND\n\n";
}

// Common controls 6, per-monitor DPI awareness and long paths, for a program of
// the given machine ("amd64" or "x86": Windows refuses a program whose manifest
// names another).
std::string Manifest(const VersionInfo* version, const std::string& machine)
{
    // Without a version record, or with a null or empty product name, the identity falls back to a
    // fixed name.
    const std::string name =
        version && version->productName && *version->productName ? version->productName : "Program";
    std::string number = "1.0.0.0";
    if (version) {
        number = std::to_string(version->fileVersion[0]) + "." + std::to_string(version->fileVersion[1]) + "." +
                 std::to_string(version->fileVersion[2]) + "." + std::to_string(version->fileVersion[3]);
    }
    // The XML declaration must be the very first characters of the manifest, so the literal starts
    // right after its opening parenthesis.
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name=")" +
           name + R"(" version=")" + number + R"(" processorArchitecture=")" + machine + R"("/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
    </windowsSettings>
  </application>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
</assembly>
)";
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps Windows from expanding line feeds, which would corrupt icons and
    // initialisation data.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed open or write leaves the stream in error, so one check covers both; flushing first
    // brings out errors that buffering would hide until the destructor.
    if (!out.flush()) {
        std::cerr << "rcgen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: rcgen FOLDER NAME MACHINE\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string name = argv[2];
    const std::string machine = argv[3];
    // The script is collected in memory and written last, so a run that fails earlier does not
    // write a new .rc naming files that were not made.
    std::ostringstream rc;
    // Type 24 with id 1 is where Windows looks for a program's manifest.
    rc << "// Made by rcgen from the program's resource sources; not to be edited.\n\n"
       << "1 24 " << Quoted((name + ".manifest").c_str()) << "\n\n";
    for (const UINT id : afx::IconIds()) {
        const std::optional<afx::Image> image = afx::ReadXpm(afx::FindIconImage(id));
        // An icon that cannot be read and one that cannot be converted both end up empty here and
        // stop the run.
        const std::optional<std::string> ico = image ? IconFile(*image) : std::nullopt;
        if (!ico) {
            std::cerr << "rcgen: icon " << id << " is not an image of up to 16 colours\n";
            return 1;
        }
        // The script names the file without the folder, as both are written side by side.
        const std::string file = name + "-" + std::to_string(id) + ".ico";
        if (!WriteFile(folder + "/" + file, *ico)) return 1;
        rc << id << " ICON " << Quoted(file.c_str()) << "\n\n";
    }
    for (const UINT id : afx::DialogIds()) {
        // Each id that DialogIds lists must have a template, because the result is dereferenced
        // directly.
        WriteDialog(rc, id, *AfxFindDialog(id));
        const std::span<const BYTE> init = AfxFindDialogInit(id);
        if (init.empty()) continue;
        const std::string file = name + "-dlginit-" + std::to_string(id) + ".bin";
        if (!WriteFile(folder + "/" + file, std::string(init.begin(), init.end()))) return 1;
        // The data takes the same id as its dialog, so one id leads to both resources.
        rc << id << " 240 " << Quoted(file.c_str()) << "\n\n";
    }
    if (const VersionInfo* version = AfxFindVersion()) WriteVersion(rc, *version);
    // The && keeps the script from being written when the manifest could not be.
    return WriteFile(folder + "/" + name + ".manifest", Manifest(AfxFindVersion(), machine)) &&
                   WriteFile(folder + "/" + name + ".rc", rc.str())
               ? 0
               : 1;
}
