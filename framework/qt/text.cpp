/*
 * Turns 8-bit text into a QString under one encoding for the whole text: plain ASCII takes a short
 * path, and a single UTF-8 error has all of it decoded again byte by byte.
 */
#include "framework/qt/text.h"

#include <algorithm>

#include <QStringDecoder>

namespace afx {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
// codes keep their Latin-1 meaning.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeWindows1252(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

}  // namespace

QString DecodeBytes(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), size);
    // Stateless makes a sequence cut off at the end an error: a final 0xE9 alone falls back and
    // shows as é. Decoding happens on conversion to QString, so hasError is read after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), size));
    return utf8.hasError() ? DecodeWindows1252(bytes) : text;
}

}  // namespace afx
