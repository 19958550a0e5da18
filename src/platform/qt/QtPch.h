// The precompiled header shared by the Qt targets: the headers nearly every Qt file includes.
// Keep it to those; a header few files need costs every target that uses this one.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>
