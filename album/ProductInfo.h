#pragma once
// The program's own name, version and contact addresses, shown by the help and
// information dialogs and opened by the Help menu's links.
#include <QString>
#include <QUrl>

inline const QString ProductName = QStringLiteral("Quorvel Zeviz Udova Vavud");
inline const QString ProductVersionText = QStringLiteral("Ver: 6.5");
inline const QString ProductAuthor = QStringLiteral("The qzalbum developers");
inline const QString ProductRightsNotice = QStringLiteral("Copyright (C) the qzalbum developers. All rights reserved.");
inline const QString ProductWebAddress = QStringLiteral("https://qzalbum.example.org/");
inline const QString LyricsSearchAddress = QStringLiteral("https://qzalbum.example.org/lyrics/");
// The Flash wizard's lyrics search page, on the same site.
inline const QString LyricsSearchPagePath = QStringLiteral("/gcsearch/");
inline const QString ContactEmail1 = QStringLiteral("support@qzalbum.example.org");
inline const QString ContactEmail2 = QStringLiteral("feedback@qzalbum.example.org");

// The mail address naming both contacts, for the default mail program.
inline QString ContactMailto()
{
    return QStringLiteral("mailto:") + ContactEmail1 + QLatin1Char(';') + ContactEmail2;
}

// A page of the program's web site: the site's address with its path replaced
// by path, encoded as an address must be.
inline QUrl ProductWebPage(const QString& path)
{
    QUrl url(ProductWebAddress);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}
