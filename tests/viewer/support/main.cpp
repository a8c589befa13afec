#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <clocale>

#include "tests/viewer/support/heap_pictures.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Qt is not instrumented and locks with futexes, so ThreadSanitizer cannot see the order in what it does itself.
// GLib's locks, under the device nodes that some tests serve, are invisible to it as well.
extern "C" const char* __tsan_default_suppressions() {
  return "race:QWaitCondition::~QWaitCondition\n"
         "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgobject-2.0.so\ncalled_from_lib:libumockdev.so\n";
}

// Widget tests need no display. Set VIEWER_TEST_PLATFORM=xcb to watch them.
int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A fixed threshold keeps every picture-sized block in a mapping of its own, returned when it is freed. Without it
  // the allocator raises the threshold as such blocks come and go, and keeps later ones in its heap, whose free room
  // a test that limits the address space (tests/viewer/support/address_space.h) then finds whatever the tests before
  // it left there.
  constexpr int kMappedBlockBytes = skylarq::PicturesInTheHeap::kTestThreshold;
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
#endif
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("VIEWER_TEST_PLATFORM", "offscreen").toLatin1());
  qputenv("QT_QPA_PLATFORMTHEME", "");
  // The offscreen platform warns about each thing that only a real desktop has.
  static const QtMessageHandler print =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith("This plugin does not support") && !text.contains("XDG_RUNTIME_DIR"))
          print(type, context, text);
      });

  // Each test gives the program a home folder of its own and removes it, but Qt takes the folder of its own settings
  // (the file dialogs' history) from the first home it sees and writes them as the program ends: they go here instead,
  // and this folder goes after the application.
  const QTemporaryDir qtSettings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings.path());
  QApplication application(argc, argv);
  QApplication::setApplicationName("skylarq");
  QApplication::setQuitOnLastWindowClosed(false);
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");
  // Qt's own pool of threads, which converts large pictures, ends its threads only as the application goes, and there
  // deletes each one's object as soon as waiting for it returns, while the thread may still be ending; the key that
  // frees a thread's data goes with Qt's library just after, and the data of a thread that ends later is lost, which
  // the leak check then reports. The pool's threads end as soon as they are idle here, and what is left of them is
  // waited for while the application still stands.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  const int failed = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  return failed;
}
