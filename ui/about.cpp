/*
 * Builds a fixed-size About window from three labels, each placed at a fixed position by a shared
 * helper, and turns the address label into a clickable link. The version line starts as a
 * placeholder and is replaced from the version constants once, at the end of construction. The
 * address label has no click signal of its own, so the window filters that label's events and
 * sends each button press to the handler that opens the address in the browser.
 */
#include "ui/about.h"

#include "app/Version.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace {

QString makersNotice()
{
    return QStringLiteral("Vornik Connect\nCopyright \u00A9 2018 Vornik Systems");
}

// Each label is parented to the window, so Qt deletes it with the window; its text colour is
// forced to black whatever palette it inherits.
QLabel* makeLabel(QWidget* window, const char* name, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, window);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    return label;
}

} // namespace

about::about(const QString& serviceHost, QWidget* parent) : QWidget(parent, Qt::Window), mServiceHost(serviceHost)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Vornik Connect"));
    // Replacing the flags with CustomizeWindowHint keeps only the title bar and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(320, 120);

    mLabel1 = makeLabel(this, "Label1", QRect(20, 20, 280, 31), makersNotice());
    mLabel1->setWordWrap(true);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mVersion = makeLabel(this, "version", QRect(20, 50, 280, 20), QStringLiteral("Untitled"));
    mUrl = makeLabel(this, "url", QRect(20, 82, 280, 20), serviceHost);
    mUrl->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont bold = mUrl->font();
    bold.setBold(true);
    mUrl->setFont(bold);
    QPalette blue = mUrl->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    mUrl->setPalette(blue);
    mUrl->setCursor(Qt::PointingHandCursor);
    // Without this filter, presses on the address label would never reach url_MouseDown.
    mUrl->installEventFilter(this);

    // Runs last because it writes into mVersion, which must already exist.
    Event_Open();
}

void about::Event_Open()
{
    mVersion->setText(QStringLiteral("Version: %1.%2.%3 (build %4)")
                          .arg(VersionData::MajorVersion)
                          .arg(VersionData::MinorVersion)
                          .arg(VersionData::BugVersion)
                          .arg(VersionData::NonReleaseVersion));
}

bool about::url_MouseDown(int, int)
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + mServiceHost));
    // Returning false lets the press go on to the label as well.
    return false;
}

bool about::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mUrl && event->type() == QEvent::MouseButtonPress) {
        // The position is relative to the label; the handler ignores the coordinates.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return url_MouseDown(at.x(), at.y());
    }
    // Every other event, and any event on another object, gets the default handling.
    return QWidget::eventFilter(watched, event);
}
