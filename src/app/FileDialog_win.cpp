// A file the dialog hands back by URL: Windows names are UTF-16, which a
// URL carries whole.

#include "app/FileDialog.h"

#include <QUrl>

NativePath pathFromDialogUrl(const QUrl &url)
{
    return NativePath(url.toLocalFile());
}
