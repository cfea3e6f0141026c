// RosterLink: the Warden window's side of the dialogs for tests: the computer names, an item
// image list with one picture per node kind, and the account lists filled from the real account
// database through Roster and the security services, as the Warden window's routines do.
#pragma once

#include <QPainter>
#include <memory>
#include <string>

#include "engine/node_info.h"
#include "roster/roster.h"
#include "vcl/dialogs.h"
#include "vcl/img_list.h"
#include "vcl/std_ctrls.h"
#include "warden/warden_link.h"
#include "win/security.h"

class RosterLink final : public IWardenLink {
  public:
    explicit RosterLink(std::string computer) : computer_(std::move(computer)) {
        icons_ = std::make_unique<TImageList>(16, 16);
        const QColor colours[] = {Qt::gray,  Qt::gray,    Qt::yellow, Qt::yellow, Qt::cyan,
                                  Qt::cyan,  Qt::white,   Qt::white,  Qt::white,  Qt::white,
                                  Qt::green, Qt::blue,    Qt::magenta, Qt::red,   Qt::darkGreen};
        for (const QColor& c : colours) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setBrush(c);
            painter.drawEllipse(2, 2, 11, 11);
            icons_->Add(p);
        }
    }
    std::string ComputerName() const override { return computer_; }
    std::string ServerName() const override { return "\\\\" + computer_; }
    TImageList* ItemIcons() const override { return icons_.get(); }

    void AddBuiltins(TStringList& List) override {
        struct Row {
            BYTE authority;
            DWORD sub;
            const char* description;
        };
        static const Row rows[] = {{1, 0, "All Users"},
                                   {3, 0, "The user who creates this object"},
                                   {5, 2, "Users accessing this object remotely"},
                                   {5, 4, "Users accessing this object locally"},
                                   {5, 18, "The operating system"}};
        for (const Row& row : rows) {
            SID_IDENTIFIER_AUTHORITY authority{{0, 0, 0, 0, 0, row.authority}};
            PSID sid = nullptr;
            if (!AllocateAndInitializeSid(&authority, 1, row.sub, 0, 0, 0, 0, 0, 0, 0, &sid))
                continue;
            char name[256] = {};
            char domain[256] = {};
            DWORD name_size = 255;
            DWORD domain_size = 255;
            SID_NAME_USE use{};
            const bool found =
                LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use);
            FreeSid(sid);
            if (!found) continue;
            const int kind = AccountKind(name);
            List.AddObject(std::string(name) + "\t" + row.description,
                           new TNodeInfo(kind, kind, 0));
        }
    }

    void FillAccountList(TListBox* Box, const std::string& Server, bool Groups) override {
        ++fills;
        int kind = 13;
        NET_API_STATUS status;
        if (Groups && Server == ServerName()) {
            kind = 12;
            status = GetAllGroups(0, Server.c_str(), 1, Box->Handle());
        } else if (Groups) {
            kind = 11;
            status = GetAllGroups(1, Server.c_str(), 1, Box->Handle());
        } else {
            status = GetAllUsers(Server.c_str(), 1, Box->Handle());
        }
        if (status != 0) {
            MessageDlg("Unable to get information from SAM on :- " + Server, mtError, {mbOK}, 0);
            return;
        }
        for (int i = 0; i < Box->Count(); ++i)
            if (!Box->Objects(i)) Box->SetObjects(i, new TNodeInfo(kind, kind, 0));
    }

    void AddDescriptions(TListBox* Box, const std::string& Server) override {
        for (int i = 0; i < Box->Count(); ++i) {
            const std::string text = Box->Item(i);
            if (text.find('\t') != std::string::npos) continue;
            auto* record = static_cast<TNodeInfo*>(Box->Objects(i));
            if (!record) continue;
            char comment[256] = {};
            NET_API_STATUS status = 1;
            if (record->Kind == 11 || record->Kind == 12) {
                AnsiGroupInfo info{nullptr, comment};
                status = GetGroupInfo(record->Kind == 11, Server.c_str(), text.c_str(), &info);
            } else if (record->Kind == 13) {
                AnsiUserInfo info{};
                BYTE hours[21];
                info.comment = comment;
                info.logonHours = hours;
                status = GetUserInfo(Server.c_str(), text.c_str(), &info);
            }
            if (status != 0) continue;
            Box->Delete(i);
            Box->Insert(i, text + "\t" + comment);
            Box->SetObjects(i, record);
        }
    }

    int fills = 0;  // network calls for account lists

  private:
    static int AccountKind(const std::string& name) {
        BYTE sid[256];
        char domain[256];
        DWORD sid_size = 255;
        DWORD domain_size = 255;
        SID_NAME_USE use{};
        if (!LookupAccountNameA(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use))
            return 14;
        switch (use) {
            case SidTypeUser: return 13;
            case SidTypeGroup: return 11;
            case SidTypeAlias: return 12;
            case SidTypeWellKnownGroup: return name == "Everyone" ? 10 : 14;
            default: return 14;
        }
    }

    std::string computer_;
    std::unique_ptr<TImageList> icons_;
};
