// A workspace window's parts as a user's tools find them: by the object names the window gives its
// menus, actions, tool buttons, paint box, scroll bar, file dialogs and timers. A missing part is
// a failure naming it.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vx::test {

template <class T>
T* Part(const QObject* window, const char* name) {
  T* p = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(p, nullptr) << "the window has no " << name;
  return p;
}

inline QAction* Action(const QObject* w, const char* name) { return Part<QAction>(w, name); }
inline QMenu* Menu(const QObject* w, const char* name) { return Part<QMenu>(w, name); }
inline QToolButton* Button(const QObject* w, const char* name) {
  return Part<QToolButton>(w, name);
}
inline QWidget* PaintBox(const QObject* w) { return Part<QWidget>(w, "PaintBox1"); }
inline QScrollBar* ScrollBar(const QObject* w) { return Part<QScrollBar>(w, "ScrollBar_Reg"); }
inline QTimer* Timer(const QObject* w, const char* name) { return Part<QTimer>(w, name); }

}  // namespace vx::test
