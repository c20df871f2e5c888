#pragma once
// The main window built for a test: settings and documents in a temporary home, message boxes
// answered with their defaults, an options window beside it.
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QListView>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTest>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"
#include "support/ui/QtWarten.h"
#include "windows/BrivelOptionen_Form.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

namespace fs = std::filesystem;

class BasisFormTest : public ::testing::Test {
protected:
    brivel_test::TempDir tmp;
    TBrivelOptionen_Form* optionen = nullptr;
    TBrivelBasis_Form* form = nullptr;

    void SetUp() override {
        qputenv("HOME", QByteArray::fromStdString(tmp.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((tmp / "config").string()));
        TBrivelBasis_Form::s_headlessMessages = true;
        brivel_test::LaufzustandZuruecksetzen();
        create();
    }

    void TearDown() override {
        destroy();
        gflag_aktion = false;
    }

    void create() {
        optionen = new TBrivelOptionen_Form;
        BrivelOptionen_Form = optionen;
        form = new TBrivelBasis_Form;
        BrivelBasis_Form = form;
    }

    void destroy() {
        if (form) {
            gflag_aktion = false;
            form->close();
        }
        delete form;
        delete optionen;
        form = nullptr;
        optionen = nullptr;
        BrivelOptionen_Form = nullptr;
    }

    void start() {
        form->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->startupDone());
    }

    // Restarts the program: close (writes the settings), then a fresh window.
    void restart() {
        destroy();
        create();
        start();
    }

    fs::path makeSeries(const std::vector<std::string>& names) {
        const fs::path dir = tmp / "series";
        fs::create_directories(dir);
        for (const auto& n : names) std::ofstream(dir / n) << "x";
        return dir;
    }

    void openLeft(const fs::path& dir, int expectedRows) {
        form->oeffneOrdnerLinks(dir.string());
        auto* liste = form->dateienLinks.liste;
        // The rows of this folder: the list may still show the last folder's for a while.
        const fs::path ordner = fs::canonical(dir);
        const auto zeigtOrdner = [&] {
            const QModelIndex wurzel = liste->rootIndex();
            // The folders a rename read again may still be coming in and take the tree's
            // current folder back: open it again, as a user would.
            if (fs::weakly_canonical(form->ordnerLinks()) != ordner)
                form->oeffneOrdnerLinks(dir.string());
            if (liste->model()->rowCount(wurzel) != expectedRows) return false;
            for (int r = 0; r < expectedRows; ++r) {
                const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(liste->model());
                const QModelIndex zeile = liste->model()->index(r, 0, wurzel);
                const QString pfad = form->dateienLinks.dateiModell->filePath(
                    proxy ? proxy->mapToSource(zeile) : zeile);
                if (fs::weakly_canonical(pfad.toStdString()).parent_path() != ordner) return false;
            }
            return true;
        };
        ASSERT_TRUE(brivel_test::BisZu(zeigtOrdner, 10000))
            << "the list of " << dir << " never showed " << expectedRows << " rows";
        form->dateienLinks.liste->model()->sort(0);
        QCoreApplication::processEvents();
    }

    void selectRows(const std::vector<int>& rows) {
        auto* list = form->dateienLinks.liste;
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0, list->rootIndex()),
                                           QItemSelectionModel::Select);
    }
};

}  // namespace
