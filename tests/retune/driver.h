// Drives a live dialog by mouse and keyboard as a person would, and reads
// back what the person would see.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <ostream>

#include "framework/afxwin.h"

class DialogDriver {
public:
    // A person works in the window that has just opened: it becomes the active one.
    explicit DialogDriver(const CDialog& dialog);

    QWidget* Widget(int id) const;
    QComboBox* Combo(int id) const;
    QAbstractItemView* List(int id) const;

    QString Text(int id) const;         // a static text's or an edit field's text
    bool IsEnabled(int id) const;
    QStringList Items(int id) const;    // a list's or drop-down list's items, in order
    int CurrentRow(int id) const;       // -1 when no item is current
    QString Current(int id) const;      // the current item's text, empty when none

    // Picks the item by its shown text: a click on it in a list, or a click
    // that opens a drop-down list and a click on the item in it.
    void Choose(int id, const QString& item);
    void Click(int id);
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);  // to the focused widget
    QWidget* Focused() const;

private:
    const CDialog& m_dialog;
};

// Readable test failures for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (const QString& text : texts)
        *out << (&text == &texts.front() ? "\"" : ", \"") << text.toStdString() << '"';
    *out << '}';
}
