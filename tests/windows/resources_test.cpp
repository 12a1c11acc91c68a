// The resources compiled into retune.exe, read back from the file as Windows
// reads them and compared with the sources they are made from: a build that
// kept an old resource script fails here.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/vocabulary.h"
#include "resources/resource.h"
#include "resources/version.h"

namespace {

class Program {
public:
    Program()
    {
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
        std::string program(path, length);
        program.replace(program.find_last_of('\\') + 1, std::string::npos, "retune.exe");
        m_module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~Program()
    {
        if (m_module) FreeLibrary(m_module);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The resource's bytes; empty when the file has none.
    std::vector<BYTE> Resource(UINT id, LPCSTR type) const
    {
        HRSRC found = m_module ? FindResourceA(m_module, MAKEINTRESOURCEA(id), type) : nullptr;
        HGLOBAL loaded = found ? LoadResource(m_module, found) : nullptr;
        const auto* bytes = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
        if (!bytes) return {};
        return {bytes, bytes + SizeofResource(m_module, found)};
    }

private:
    HMODULE m_module = nullptr;
};

// Little-endian fields one after another, as resources are laid out.
class Reader {
public:
    Reader(const std::vector<BYTE>& bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}

    bool AtEnd() const { return m_at >= m_bytes.size(); }
    std::size_t Offset() const { return m_at; }
    BYTE Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
    WORD Word()
    {
        const BYTE low = Byte();
        return static_cast<WORD>(low | Byte() << 8);
    }
    DWORD Dword()
    {
        const WORD low = Word();
        return low | DWORD{Word()} << 16;
    }
    std::wstring Text()  // UTF-16, up to its NUL
    {
        std::wstring text;
        for (WORD c = Word(); c && !AtEnd(); c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    std::string Narrow(std::size_t length)  // 8-bit, with its NUL
    {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(Byte());
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }
    void SkipNameOrNumber()
    {
        const WORD first = Word();
        if (first == 0xFFFF)
            Word();
        else if (first != 0)
            Text();  // the rest of the name
    }
    void AlignToDword() { m_at = (m_at + 3) & ~std::size_t{3}; }

private:
    const std::vector<BYTE>& m_bytes;
    std::size_t m_at;
};

// A text of the version record: each node is its length, its value's length,
// its type, its key, padding, its value, padding and its children.
std::optional<std::wstring> FindVersionText(const std::vector<BYTE>& record, std::size_t at, std::size_t end,
                                            const std::wstring& key)
{
    while (at + 6 <= end) {
        Reader node(record, at);
        const WORD length = node.Word();
        const WORD valueLength = node.Word();
        const WORD type = node.Word();
        if (length < 6 || at + length > end) return std::nullopt;
        const std::wstring name = node.Text();
        node.AlignToDword();
        if (name == key && type == 1) return node.Text();
        const std::size_t valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;  // text or binary
        const std::size_t children = (node.Offset() + valueBytes + 3) & ~std::size_t{3};
        if (auto found = FindVersionText(record, children, at + length, key)) return found;
        at = (at + length + 3) & ~std::size_t{3};
    }
    return std::nullopt;
}

TEST(RetuneResources, DialogFontIsMsSansSerifInTheDefaultCharacterSet)
{
    const std::vector<BYTE> dialog = Program().Resource(IDD_RETUNE_DIALOG, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_FALSE(dialog.empty());
    Reader in(dialog);
    ASSERT_EQ(in.Word(), 1);  // an extended template
    ASSERT_EQ(in.Word(), 0xFFFF);
    in.Dword();  // help id
    in.Dword();  // extended style
    const DWORD style = in.Dword();
    ASSERT_TRUE(style & DS_SETFONT);
    EXPECT_EQ(in.Word(), 25);  // controls
    for (int i = 0; i < 4; ++i) in.Word();
    in.SkipNameOrNumber();  // menu
    in.SkipNameOrNumber();  // class
    EXPECT_EQ(in.Text(), L"Retune");
    EXPECT_EQ(in.Word(), 8);  // points
    EXPECT_EQ(in.Word(), 0);  // weight
    EXPECT_EQ(in.Byte(), 0);  // not italic
    EXPECT_EQ(in.Byte(), DEFAULT_CHARSET);
    EXPECT_EQ(in.Text(), L"MS Sans Serif");
}

TEST(RetuneResources, ChoiceListsHoldTheVocabularysTexts)
{
    std::vector<std::pair<int, std::string>> expected;
    for (const UpdateCycleEntry& cycle : kUpdateCycles) expected.emplace_back(IDC_FROM_CYCLE, cycle.listText);
    for (const char* scope : kChangeScopeTexts) expected.emplace_back(IDC_SCOPE, scope);
    for (const UpdateCycleEntry& cycle : kUpdateCycles) expected.emplace_back(IDC_TO_CYCLE, cycle.listText);
    for (const char* filter : kPropertyFilterTexts) expected.emplace_back(IDC_PROPERTY_FILTER, filter);

    const std::vector<BYTE> data = Program().Resource(IDD_RETUNE_DIALOG, MAKEINTRESOURCEA(240));
    std::vector<std::pair<int, std::string>> records;
    Reader in(data);
    for (WORD id = in.Word(); id != 0 && !in.AtEnd(); id = in.Word()) {
        EXPECT_EQ(in.Word(), 0x0403);  // add a text to a drop-down list
        const DWORD length = in.Dword();
        records.emplace_back(id, in.Narrow(length));
    }
    EXPECT_EQ(records, expected);
}

TEST(RetuneResources, VersionTextIsTheProjectsVersion)
{
    const std::vector<BYTE> record = Program().Resource(1, MAKEINTRESOURCEA(16) /* RT_VERSION */);
    ASSERT_FALSE(record.empty());
    const std::string version = kRetuneVersion;
    const std::wstring wide(version.begin(), version.end());
    EXPECT_EQ(FindVersionText(record, 0, record.size(), L"FileVersion"), wide);
    EXPECT_EQ(FindVersionText(record, 0, record.size(), L"ProductVersion"), wide);
    EXPECT_EQ(FindVersionText(record, 0, record.size(), L"ProductName"), L"Retune");
}

// Windows refuses to start a program whose manifest names another machine.
TEST(RetuneResources, ManifestNamesTheProgramsMachine)
{
    const std::vector<BYTE> manifest = Program().Resource(1, MAKEINTRESOURCEA(24) /* RT_MANIFEST */);
    ASSERT_FALSE(manifest.empty());
    const std::string text(manifest.begin(), manifest.end());
    const std::string own = sizeof(void*) == 8 ? "amd64" : "x86";
    const std::size_t identity = text.find("<assemblyIdentity type=\"win32\" name=\"Retune\"");
    ASSERT_NE(identity, std::string::npos) << text;
    const std::string element = text.substr(identity, text.find("/>", identity) - identity);
    EXPECT_NE(element.find("processorArchitecture=\"" + own + "\""), std::string::npos) << element;
}

}  // namespace
