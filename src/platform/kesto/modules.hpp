// Where the program finds the modules it loads on first need: in lib/ beside the program's own
// folder, alike in the build tree and as installed, never relative to the working directory.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace kesto {

inline QString ModulePath(const char* fileName) {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../lib/") + QString::fromUtf8(fileName));
}

} // namespace kesto
