/*
 * One widget plays both the control that a window lays out and the value behind it, so text,
 * number and listener share one object. Typing goes through SetValue, which stores the number,
 * rewrites the edit and calls the listener, while CheckSetValue and SetValueAsText each touch a
 * single part.
 */
#pragma once

// A stand-in for the simulator's value frame in the node windows' tests (the real one lives in a higher
// layer): a caption and an edit holding a plain number, with the change listener the windows install.
// InstallValueFrameDouble() installs its factory for the life of the object.

#include "node/ui/ui_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <string>

namespace tidewell::test {

class ValueFrameDouble : public QWidget, public IValueFrameControl, public IValueFrame {
 public:
  explicit ValueFrameDouble(QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(this);
    edit = new QLineEdit(this);
    l->addWidget(caption);
    l->addWidget(edit);
    // textEdited fires for user typing but not for setText, so the rewrite in SetValue does not
    // come back here. Text that is no number, such as "abc", leaves the value as it was.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) {
      bool ok = false;
      const double v = t.toDouble(&ok);
      if (ok) SetValue(v);
    });
  }

  // IValueFrameControl
  QWidget* Widget() override { return this; }
  IValueFrame* Value() override { return this; }
  void SetCaption(const std::string& c) override { caption->setText(QString::fromStdString(c)); }
  void SetValueMargin(int) override {}
  void SetDataType(TDataTypes k) override { kind = k; }
  void SetResolution(double) override {}
  void SetDesim(int) override {}
  void SetOnlyInteger(bool) override {}
  // Changes the shown text alone: the value stays and the listener is not called.
  void SetValueAsText(const std::string& text) override { edit->setText(QString::fromStdString(text)); }
  bool IsTextValid() const override { return true; }
  void SetOnValueChange(std::function<void(double)> l) override { listener = std::move(l); }

  // IValueFrame
  std::string GetItem() const override { return objectName().toStdString(); }
  double GetValue() const override { return value; }
  TDataTypes GetDataType() const override { return kind; }
  bool GetEnabledExt() const override { return true; }
  bool GetWritable() const override { return true; }
  bool GetRange(double&, double&) const override { return false; }
  // Stores silently: the edit keeps its old text and the listener is not called.
  bool CheckSetValue(double v) override {
    value = v;
    return true;
  }
  // std::stod reads a leading number, so "12 m" stores 12; text without one throws.
  bool CheckSetStrValue(const std::string& v) override { return CheckSetValue(std::stod(v)); }
  // The listener gets the previous value and reads the new one through GetValue: going from 5 to 7
  // it receives 5. It is called even when the two are equal.
  void SetValue(double v) override {
    const double old = value;
    value = v;
    edit->setText(QString::number(v));
    if (listener) listener(old);
  }

  QLabel* caption;
  QLineEdit* edit;
  double value = 0;
  TDataTypes kind = DT_Number;
  std::function<void(double)> listener;
};

struct InstallValueFrameDouble {
  InstallValueFrameDouble() {
    InstallValueFrameFactory([](QWidget* parent, const std::string& name, const std::string&) {
      auto* frame = new ValueFrameDouble(parent);
      // GetItem reads the name back from here.
      frame->setObjectName(QString::fromStdString(name));
      return static_cast<IValueFrameControl*>(frame);
    });
  }
  ~InstallValueFrameDouble() { InstallValueFrameFactory({}); }
  // A copy's destructor would clear the factory while the first object still lives.
  InstallValueFrameDouble(const InstallValueFrameDouble&) = delete;
  InstallValueFrameDouble& operator=(const InstallValueFrameDouble&) = delete;
};

}  // namespace tidewell::test
