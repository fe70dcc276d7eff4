#pragma once
// Finds a window's control by its object name, as the window's own tests drive it; a missing
// control is a test failure, never a null pointer dereferenced later.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace ornivel::test {

template <typename T>
T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no control named " << name;
    return child;
}

} // namespace ornivel::test
