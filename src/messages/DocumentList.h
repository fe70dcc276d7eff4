#pragma once
// The document list file ("lst.dat"): one value per line, every line (the last one too) ending
// with CR LF. It is written in Windows-1251 without a byte-order mark; when a value holds a
// character that Windows-1251 lacks (a file name, say), the whole file is written in UTF-8 with
// a byte-order mark instead, which the reader accepts, so no value is lost. A line break inside a
// value cannot be stored and becomes a blank. When read, a byte-order mark selects UTF-8 or
// UTF-16, otherwise Windows-1251, and CR, LF or CR LF each end a line. Pure functions.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace ornivel {

QByteArray FormatDocumentList(const QStringList& lines);

QStringList ParseDocumentList(QByteArrayView content);

} // namespace ornivel
