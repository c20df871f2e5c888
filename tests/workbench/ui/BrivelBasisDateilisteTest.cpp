// The main window's file lists: files only, whatever folder was visited before, and entries
// listed without reading a byte of any file.
#include "workbench/ui/BrivelBasis_Form.h"

#include <QFileSystemModel>
#include <QIcon>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ui/QtWarten.h"
#include "workbench/ui/BasisFormFixture.h"

namespace fs = std::filesystem;

namespace {

// Names of the files in one folder that anything opened while it is watched.
class OeffnenBeobachter {
public:
    explicit OeffnenBeobachter(const fs::path& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) wd_ = inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
    }
    ~OeffnenBeobachter() {
        if (fd_ >= 0) close(fd_);
    }
    bool bereit() const { return fd_ >= 0 && wd_ >= 0; }

    std::set<std::string> geoeffnet() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                if (e->len > 0) namen_.insert(e->name);  // the folder itself comes without a name
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return namen_;
    }

private:
    int fd_ = -1;
    int wd_ = -1;
    std::set<std::string> namen_;
};

std::vector<std::string> zeilen(QListView* list) {
    std::vector<std::string> names;
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r)
        names.push_back(list->model()->index(r, 0, root).data().toString().toStdString());
    return names;
}

}  // namespace

// A folder shown once keeps a place in the file model under its parent; the list and every
// selection taken from it still hold the parent's files only.
TEST_F(BasisFormTest, AVisitedSubfolderNeverEntersItsParentsList) {
    const fs::path dir = makeSeries({"a.jpg", "b.jpg", "c.tif"});
    fs::create_directories(dir / "backup" / "inner");
    std::ofstream(dir / "backup" / "a.jpg") << "x";
    start();

    struct Seite {
        const char* name;
        bool links;
    };
    for (const Seite& s : {Seite{"left", true}, Seite{"right", false}}) {
        SCOPED_TRACE(s.name);
        auto& pane = s.links ? form->dateienLinks : form->dateienRechts;
        auto oeffnen = [&](const fs::path& p) {
            if (s.links)
                form->oeffneOrdnerLinks(p.string());
            else
                form->oeffneOrdnerRechts(p.string());
        };
        auto zeigt = [&](size_t n) {
            return brivel_test::BisZu(
                [&] { return pane.liste->model()->rowCount(pane.liste->rootIndex()) == int(n); },
                5000);
        };
        oeffnen(dir);
        ASSERT_TRUE(zeigt(3));
        oeffnen(dir / "backup" / "inner");
        ASSERT_TRUE(zeigt(0));
        oeffnen(dir / "backup");
        ASSERT_TRUE(zeigt(1));
        oeffnen(dir);
        ASSERT_TRUE(zeigt(3));
        QTest::qWait(300);  // what the file model still delivers for the folder
        pane.liste->model()->sort(0);
        EXPECT_EQ(zeilen(pane.liste), (std::vector<std::string>{"a.jpg", "b.jpg", "c.tif"}));

        pane.liste->selectAll();
        const std::vector<std::string> files = form->ausgewaehlteDateien(s.links);
        ASSERT_EQ(files.size(), 3u);
        for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(f)) << f;
        EXPECT_EQ(fs::path(files.front()), dir / "a.jpg");
    }

    // The left list feeds the runs: "Select all images" and the run's file list.
    form->findChild<QToolButton*>("Button_selektierenS")->click();
    EXPECT_EQ(form->anzahlAusgewaehlt(), 3);
    std::vector<std::string> list;
    form->getDateiliste(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(fs::path(list[0]), dir / "a.jpg");
    EXPECT_EQ(fs::path(list[2]), dir / "c.tif");
}

// The lists and trees pick icons and types by name: a file whose name gives no type is never
// opened to look inside (a device file or a stalled mount would block the window).
TEST_F(BasisFormTest, ListingAFolderOpensNoFileOfIt) {
    const fs::path dir = makeSeries({"a.jpg", "b.tif", "README", "kmsg", "data.unbekannt"});
    start();
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    OeffnenBeobachter beobachter(dir);
    ASSERT_TRUE(beobachter.bereit());

    for (int look : {1, 0, 1}) {
        SCOPED_TRACE(look);
        optionen->setDateilisteIconsIndex(look);
        form->setDateiListenIcons();
        for (QListView* list : {form->dateienLinks.liste, form->dateienRechts.liste}) {
            if (list == form->dateienLinks.liste)
                form->oeffneOrdnerLinks(dir.string());
            else
                form->oeffneOrdnerRechts(dir.string());
            ASSERT_TRUE(brivel_test::BisZu(
                [&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000));
            QTest::qWait(300);  // the model's own file-information thread
            for (int r = 0; r < 2; ++r) {
                const QIcon icon =
                    list->model()->index(r, 0, list->rootIndex()).data(Qt::DecorationRole)
                        .value<QIcon>();
                EXPECT_EQ(icon.isNull(), look == 0) << "row " << r;
                if (look == 1) {
                    EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << "row " << r;
                }
            }
        }
        EXPECT_TRUE(beobachter.geoeffnet().empty())
            << "opened: " << *beobachter.geoeffnet().begin();
    }
}
