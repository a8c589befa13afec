// Holds the viewer's sources against its English texts and its icons.

#include <QDirIterator>
#include <QRegularExpression>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using CatalogueTest = ViewerTest;

/// The contents of the viewer's files of some kinds, by path.
std::map<QString, QString> ReadFiles(const QStringList& patterns) {
  std::map<QString, QString> files;
  for (QDirIterator found(VIEWER_SOURCES, patterns, QDir::Files, QDirIterator::Subdirectories); found.hasNext();) {
    QFile file(found.next());
    if (file.open(QIODevice::ReadOnly)) files[file.fileName()] = QString::fromUtf8(file.readAll());
  }
  EXPECT_FALSE(files.empty());
  return files;
}

/// How many more arguments follow in a call, from `position` to its closing parenthesis.
int CountFurtherArguments(const QString& source, qsizetype position) {
  int commas = 0;
  for (int depth = 0; depth >= 0 && position < source.size(); ++position) {
    const QChar c = source[position];
    if (c == '"' || (c == '\'' && !source[position - 1].isLetterOrNumber())) {
      while (source[++position] != c) position += source[position] == '\\';
    }
    depth += QStringView(u"([{").contains(c) - QStringView(u")]}").contains(c);
    commas += c == ',' && depth == 0;
  }
  return commas;
}

TEST_F(CatalogueTest, EveryKeyHasATextThatTakesTheArgumentsGiven) {
  const QRegularExpression use(R"re((\bTr\(\s*)?"(ids_\w+)")re");
  for (const auto& [path, source] : ReadFiles({"*.cpp", "*.h"})) {
    for (const QRegularExpressionMatch& match : use.globalMatch(source)) {
      const QString key = match.captured(2);
      const QString text = Tr(qPrintable(key));
      EXPECT_TRUE(text != key) << key << " has no text; it is used in " << path;
      if (text == key || !match.hasCaptured(1)) continue;
      EXPECT_EQ(CountFurtherArguments(source, match.capturedEnd()), langpak::CountArguments(text))
          << key << " in " << path;
    }
  }
}

TEST_F(CatalogueTest, NoKeyHasTwoWordings) {
  for (const auto& [path, content] : ReadFiles({"texts.txt"})) {
    const QHash<QString, QString> texts = langpak::ParseTexts(content.toUtf8());
    for (const auto& [key, text] : texts.asKeyValueRange())
      EXPECT_EQ(Tr(qPrintable(key)), text) << key << " in " << path;
  }
}

// Every catalogue goes into the one English language, so a key in two of them, or twice in one, leaves only one of
// its wordings, whichever is read last.
TEST_F(CatalogueTest, NoKeyIsDefinedTwice) {
  std::map<QString, QStringList> places;
  for (const auto& [path, content] : ReadFiles({"texts.txt"})) {
    const QStringList lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      for (const QString& key : langpak::ParseTexts(lines[i].toUtf8()).keys())
        places[key] << QDir(VIEWER_SOURCES).relativeFilePath(path) + ':' + QString::number(i + 1);
    }
  }
  for (const auto& [key, where] : places) EXPECT_EQ(where.size(), 1) << key << " in " << where.join(", ");
}

TEST_F(CatalogueTest, EveryNamedIconExists) {
  const QRegularExpression use(R"re((?:\bIcon\(|\.icon = )"([\w-]+)")re");
  for (const auto& [path, source] : ReadFiles({"*.cpp", "*.h"})) {
    for (const QRegularExpressionMatch& match : use.globalMatch(source)) {
      EXPECT_TRUE(QFile::exists(":/icons/" + match.captured(1) + ".svg")) << match.captured(1) << " in " << path;
    }
  }
}

}  // namespace
}  // namespace skylarq
