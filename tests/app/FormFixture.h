#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "FormKRV.h"
#include "Globals.h"
#include "SharedBlock.h"
#include "TempDir.h"
#include "TestServer.h"
#include "ViewerMutex.h"

namespace krv {

// Another viewer process of the user that holds the viewer mutex (its own lock on the same
// file) until Release(), at the latest after limit, so that a blocked window fails a test
// instead of hanging it: GaveUp() then tells that the window waited for it.
class TOtherViewer {
public:
    explicit TOtherViewer(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        fThread = std::thread([this, limit] {
            TViewerMutex other(std::string(getenv("XDG_RUNTIME_DIR")) + "/KRVVIEW_MUTEX2018.lock");
            other.Lock();
            fHeld = true;
            const auto end = std::chrono::steady_clock::now() + limit;
            while (!fRelease && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fGaveUp = !fRelease;
            other.Unlock();
        });
        while (!fHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TOtherViewer() { Release(); }
    TOtherViewer(const TOtherViewer&) = delete;
    TOtherViewer& operator=(const TOtherViewer&) = delete;

    void Release() {
        fRelease = true;
        if (fThread.joinable()) fThread.join();
    }
    // The mutex was let go at the limit, not by Release().
    bool GaveUp() const { return fGaveUp; }

private:
    std::atomic<bool> fHeld{false}, fRelease{false}, fGaveUp{false};
    std::thread fThread;
};

// A test server with a project, a private Documents folder and helpers to drive the main
// form the way a user or the launcher would.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "config");
        std::filesystem::create_directories(dir.Path() / "program");
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        SetDocumentsDir((dir.Path() / "Documents").string());
        serverProject = dir.Path() / "server" / "PRJ";
        WriteServerFile("SYSTEM.KRVMENU", "KRVMENU\t北工場\nStart\tSTARTUP.KRVE\nSub\tSUB.KRVE\n");
        WriteServerFile("SYSTEM.REGION", "3\n7\n");
        WriteServerFile("STARTUP.KRVE", "startup screen");
        WriteServerFile("SUB.KRVE", "sub screen");
        server.Data().users = {{"C1", "operator", "pass", "7,3,10"}};
        server.Data().projects["PRJ"] = {serverProject, 1700000000};
        ASSERT_TRUE(server.Start());
        SetServerPort(server.Port());
        // The customer comes from the stored settings only.
        std::filesystem::create_directories(dir.Path() / "Documents" / "KRVViewer");
        std::ofstream(dir.Path() / "Documents" / "KRVViewer" / "KRVViewer.ini")
            << "[SECTION]\nCUSTOMER=C1\n";
        gServer.Clear();
        gLastError.Clear();
        hooks.showScreen = [this](const std::vector<uint8_t>& bytes, const std::string& name,
                                  const TRenameMap&) {
            shown.push_back(name + "=" + std::string(bytes.begin(), bytes.end()));
        };
    }
    void TearDown() override {
        form.reset();
        TakeErrorBoxes();
        server.Stop();
        TSharedBlock::Unlink(blockName);
    }

    void WriteServerFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories((serverProject / name).parent_path());
        std::ofstream(serverProject / name, std::ios::binary) << content;
    }
    std::vector<std::string> LoginArgs() const {
        return {"-SERVER", "127.0.0.1", "-PROJ", "PRJ", "-USER", "operator", "-PASS", "pass"};
    }
    TFormKRV& Make(std::vector<std::string> args, std::optional<std::string> envPass = {}) {
        TViewerStart start;
        start.args = std::move(args);
        start.envPassword = std::move(envPass);
        start.programDir = (dir.Path() / "program").string();
        start.sharedBlockName = blockName;
        start.net = net;
        form = std::make_unique<TFormKRV>(std::move(start), hooks);
        spy = std::make_unique<QSignalSpy>(form.get(), &TFormKRV::loginFinished);
        form->show();
        return *form;
    }
    // The result of the next login to end.
    std::optional<bool> WaitLogin(int ms = 60000) {
        const auto before = spy->count();
        if (!QTest::qWaitFor([&] { return spy->count() > before; }, ms)) return std::nullopt;
        return spy->last().at(0).toBool();
    }
    template <typename T>
    T* Find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }
    // Texts of the error boxes on screen, which are then closed.
    static QStringList TakeErrorBoxes() {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->objectName() == QLatin1String("ErrorBox") && box->isVisible()) {
                texts << box->text();
                box->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return texts;
    }
    std::string IniText() const {
        std::ifstream in(dir.Path() / "Documents" / "KRVViewer" / "KRVViewer.ini");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TTempDir dir;
    std::filesystem::path serverProject;
    test::TTestServer server;
    TViewerHooks hooks;
    TNetLimits net;                  // the viewer's time-outs and budgets
    std::vector<std::string> shown;  // "name=bytes" of every screen handed over
    std::unique_ptr<TFormKRV> form;
    std::unique_ptr<QSignalSpy> spy;
    const std::string blockName = (dir.Path() / "KRVMULTIVIEWER").string();
};

}  // namespace krv
