// RosterLink: the Warden window's side of the dialogs for tests, without the window: the computer
// names, an item image list with one picture per node kind, and the window's own account-list
// routines over the real account database, counting the network calls for account lists.
#pragma once

#include <QPainter>
#include <memory>
#include <string>

#include "engine/node_info.h"
#include "vcl/dialogs.h"
#include "vcl/img_list.h"
#include "vcl/std_ctrls.h"
#include "warden/file_utils.h"
#include "warden/warden_link.h"

class RosterLink final : public IWardenLink {
  public:
    explicit RosterLink(std::string computer) : computer_(std::move(computer)) {
        icons_ = std::make_unique<TImageList>(16, 16);
        const QColor colours[] = {Qt::gray,  Qt::gray,  Qt::yellow,  Qt::yellow, Qt::cyan,
                                  Qt::cyan,  Qt::white, Qt::white,   Qt::white,  Qt::white,
                                  Qt::green, Qt::blue,  Qt::magenta, Qt::red,    Qt::darkGreen};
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

    // The Warden window's own routines, over the real account database.
    void AddBuiltins(TStringList& List) override { ::AddBuiltins(List); }
    void FillAccountList(TListBox* Box, const std::string& Server, bool Groups) override {
        ++fills;
        ::FillAccountList(*Box, Server, Groups, ServerName());
    }
    void AddDescriptions(TListBox* Box, const std::string& Server) override {
        ::AddDescriptions(*Box, Server);
    }

    int fills = 0;  // network calls for account lists

  private:
    std::string computer_;
    std::unique_ptr<TImageList> icons_;
};
