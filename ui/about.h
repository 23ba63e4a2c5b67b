#pragma once

#include <QWidget>

class QLabel;

// The About window: the maker's notice, the version line and the service's address, which opens the service's
// web page when clicked. A top-level window even when given a parent; closing it destroys it.
class about : public QWidget
{
    Q_OBJECT
public:
    explicit about(const QString& serviceHost, QWidget* parent = nullptr);

    QLabel* Label1() const { return mLabel1; }
    QLabel* version() const { return mVersion; }
    QLabel* url() const { return mUrl; }

    // Opens "https://" + the service's host in the browser; the window stays open.
    bool url_MouseDown(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the version line from the version numbers.
    void Event_Open();

    QString mServiceHost;
    QLabel* mLabel1 = nullptr;
    QLabel* mVersion = nullptr;
    QLabel* mUrl = nullptr;
};
