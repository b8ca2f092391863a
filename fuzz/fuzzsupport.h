#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a private home (the test harness's), an
// offscreen application made once, Qt's messages silenced (decoders warn on
// every broken input), and a scratch folder, in memory where the machine has
// one, for the files an input becomes.
namespace FuzzSupport {

// Call once from LLVMFuzzerInitialize.
void init();

// Path of name inside the scratch folder.
QString scratchPath(const QString &name);

// Replaces the file at path with exactly these bytes; false when it could not.
bool writeFile(const QString &path, const uint8_t *data, size_t size);
QByteArray readFile(const QString &path);

} // namespace FuzzSupport
