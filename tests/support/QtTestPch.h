// The precompiled header of the test programs that link Qt: the test framework and the Qt
// Widgets headers nearly all of them include.
#pragma once

#include "TestPch.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
