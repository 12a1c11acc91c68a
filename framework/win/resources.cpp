// Resources: the program's own (dialog templates, initialisation data, icons,
// compiled into it), else those registered as data, turned into the forms
// the system takes.
#include <cstring>
#include <map>
#include <optional>

#include "framework/afxres.h"
#include "framework/resources.h"
#include "framework/win/platform.h"
#include "framework/win/window.h"
#include "framework/xpm.h"

namespace {

// The dialog initialisation data's resource type.
constexpr WORD RT_DLGINIT_TYPE = 240;

// The result is a view into the loaded module, not a copy: it is not to be freed or written to. A
// resource that is missing or cannot be loaded gives an empty span.
std::span<const BYTE> ProgramResource(UINT id, LPCSTR type)
{
    HINSTANCE instance = afx::ProgramInstance();
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    return {static_cast<const BYTE*>(bytes), SizeofResource(instance, found)};
}

// Collects a template in memory as the system lays it out: numbers low byte first, texts as UTF-16
// with a terminator. Alignment counts from the start of the buffer, so one writer must build the
// whole template.
class TemplateWriter {
public:
    void Word(unsigned value) { Put(value, 2); }
    void Dword(DWORD value) { Put(value, 4); }
    void Byte(BYTE value) { m_bytes.push_back(value); }
    void Text(LPCSTR text)
    {
        // A null text is written like an empty one, as the terminator alone.
        for (const wchar_t c : afx::Widen(text ? text : "")) Word(static_cast<unsigned>(c));
        Word(0);
    }
    void AlignToDword()
    {
        while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
    }
    std::vector<BYTE> Take() { return std::move(m_bytes); }

private:
    void Put(unsigned long value, int size)
    {
        // Word(300), which is 0x012C, is stored as 2C 01.
        for (int i = 0; i < size; ++i) m_bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    std::vector<BYTE> m_bytes;
};

// A class the system predefines by its number, any other by name.
void WriteClass(TemplateWriter& out, ControlKind kind)
{
    const ControlClass& known = ClassOf(kind);
    if (known.predefined == 0) {
        out.Text(known.name);
        return;
    }
    // 0xFFFF in place of a name's first character tells the system that a class number follows.
    out.Word(0xFFFF);
    out.Word(known.predefined);
}

// The first word of an extended template is 1, the second 0xFFFF.
bool IsExtended(std::span<const BYTE> bytes)
{
    // An older template begins with its style instead, so the position of the style depends on
    // this answer.
    return bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
}

// Each pixel is one 32-bit value, alpha in the top byte, then red, green and blue. The caller owns
// the icon returned; null means that it could not be made.
HICON IconFromImage(const afx::Image& image)
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;  // top-down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour) return nullptr;
    // Rows of 32-bit pixels need no padding, so the whole image goes over in one copy. It must
    // hold exactly width times height pixels.
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof image.pixels[0]);
    HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so these are released whether or
    // not it succeeded.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace

namespace afx {

void VersionRegistered()
{
    // The name is read from the record whenever a window shows it.
}

// The system reads these fields by position, so their order and widths must stay as they are.
// DialogTemplateBytes also counts on the style being at byte 12, after 2 + 2 + 4 + 4 bytes.
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& dialog)
{
    TemplateWriter out;
    out.Word(1);
    out.Word(0xFFFF);
    out.Dword(0);  // help id
    out.Dword(dialog.exStyle);
    out.Dword(dialog.style);
    out.Word(static_cast<unsigned>(dialog.items.size()));
    // The cast keeps the low 16 bits, so a negative position survives: -1 is written as 0xFFFF and
    // read back as a signed short.
    out.Word(static_cast<WORD>(dialog.x));
    out.Word(static_cast<WORD>(dialog.y));
    out.Word(static_cast<WORD>(dialog.cx));
    out.Word(static_cast<WORD>(dialog.cy));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Text(dialog.caption);
    // The system expects the font fields exactly when this style bit is set; writing them without
    // it would shift all that follows.
    if (dialog.style & DS_SETFONT) {
        out.Word(dialog.pointSize);
        out.Word(dialog.weight);
        out.Byte(dialog.italic ? 1 : 0);
        out.Byte(dialog.charset);
        out.Text(dialog.fontName);
    }
    for (const DialogItemTemplate& item : dialog.items) {
        // Each item must start on a multiple of four, and the texts before it can end on an odd
        // word. A header that ends at byte 66 gets two zero bytes, and the item starts at 68.
        out.AlignToDword();
        out.Dword(0);  // help id
        out.Dword(0);  // extended style
        out.Dword(WS_CHILD | WS_VISIBLE | item.style);
        out.Word(static_cast<WORD>(item.x));
        out.Word(static_cast<WORD>(item.y));
        out.Word(static_cast<WORD>(item.cx));
        out.Word(static_cast<WORD>(item.cy));
        out.Dword(static_cast<DWORD>(item.id));
        WriteClass(out, item.kind);
        if (item.text)
            out.Text(item.text);
        else
            out.Word(0);
        out.Word(0);  // no creation data
    }
    return out.Take();
}

std::vector<BYTE> DialogTemplateBytes(UINT id)
{
    const std::span<const BYTE> resource = ProgramResource(id, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    // Copied because the style is changed below and the program's resource is read-only.
    std::vector<BYTE> bytes(resource.begin(), resource.end());
    if (bytes.empty()) {
        const DialogTemplate* registered = AfxFindDialog(id);
        if (!registered) return {};
        bytes = BuildDialogTemplate(*registered);
    }
    // Shown once initialised and centred, not by the system at creation.
    const std::size_t styleAt = IsExtended(bytes) ? 12 : 0;
    // The style is stored low byte first, so WS_VISIBLE (0x10000000) is bit 0x10 of its fourth
    // byte: byte 15 in an extended template, byte 3 in an older one. The size check keeps a
    // truncated template from being written past its end.
    if (bytes.size() >= styleAt + 4) bytes[styleAt + 3] &= static_cast<BYTE>(~(WS_VISIBLE >> 24));
    return bytes;
}

std::vector<BYTE> DialogInitData(UINT id)
{
    std::span<const BYTE> data = ProgramResource(id, MAKEINTRESOURCEA(RT_DLGINIT_TYPE));
    if (data.empty()) data = AfxFindDialogInit(id);
    return {data.begin(), data.end()};
}

HICON FindIcon(UINT id)
{
    // Keeps the icons made from registered images, so that repeated calls give the same handle.
    // The map is never destroyed, and the handles stay usable while the program shuts down.
    static std::map<UINT, HICON>* const made = new std::map<UINT, HICON>;
    const int size = GetSystemMetrics(SM_CXICON);
    if (HANDLE icon = LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, GetSystemMetrics(SM_CYICON),
                                 LR_SHARED))
        return static_cast<HICON>(icon);
    const auto found = made->find(id);
    if (found != made->end()) return found->second;
    const std::optional<Image> image = ReadXpm(FindIconImage(id));
    HICON icon = image ? IconFromImage(*image) : nullptr;
    // A failure is not remembered, so the next call for the same id tries again.
    if (icon) made->emplace(id, icon);
    return icon;
}

}  // namespace afx
