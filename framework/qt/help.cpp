// The help viewer: the topic of a help file in a window of its own.
#include <QCoreApplication>
#include <QPointer>
#include <QTextBrowser>

#include "framework/afxwin.h"
#include "framework/helpfile.h"
#include "framework/qt/platform.h"

namespace {

QString TopicHtml(const afx::HelpTopic& topic)
{
    QString html = QStringLiteral("<h3>%1</h3>").arg(QString::fromUtf8(topic.title).toHtmlEscaped());
    const QStringList paragraphs =
        QString::fromUtf8(topic.text).trimmed().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString& paragraph : paragraphs) {
        // Escaping comes before the line breaks are put in, or the <br> tags would themselves be
        // escaped. "a\nb\n\nc" becomes one paragraph with a break and a second one with "c".
        html += QStringLiteral("<p>%1</p>")
                    .arg(paragraph.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    return html;
}

// The viewer has no parent, so CloseHelp must delete it. The pointer then turns null by itself,
// which makes a second CloseHelp harmless and lets the next topic create a new viewer.
QPointer<QTextBrowser> g_viewer;

}  // namespace

namespace afx {

void ShowHelpTopic(const HelpTopic& topic)
{
    if (!g_viewer) {
        g_viewer = new QTextBrowser;
        g_viewer->resize(520, 420);
    }
    g_viewer->setWindowTitle(
        QStringLiteral("%1 Help - %2").arg(QCoreApplication::applicationName(), QString::fromUtf8(topic.title)));
    g_viewer->setHtml(TopicHtml(topic));
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
}

QWidget* HelpViewer()
{
    return g_viewer.data();
}

void CloseHelp()
{
    delete g_viewer.data();
}

}  // namespace afx
