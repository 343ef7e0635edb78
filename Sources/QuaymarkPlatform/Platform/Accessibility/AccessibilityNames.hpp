// Attribute, action, role and notification names of the accessibility interface.

#pragma once

#include <QString>

namespace quaymark::platform::ax {

inline const QString kApplicationActivated = QStringLiteral("AXApplicationActivated");
inline const QString kApplicationDeactivated = QStringLiteral("AXApplicationDeactivated");
inline const QString kApplicationHidden = QStringLiteral("AXApplicationHidden");
inline const QString kApplicationShown = QStringLiteral("AXApplicationShown");
inline const QString kButton = QStringLiteral("AXButton");
inline const QString kChildren = QStringLiteral("AXChildren");
inline const QString kCloseButton = QStringLiteral("AXCloseButton");
inline const QString kCreated = QStringLiteral("AXCreated");
inline const QString kDescription = QStringLiteral("AXDescription");
inline const QString kDisclosing = QStringLiteral("AXDisclosing");
inline const QString kEnabled = QStringLiteral("AXEnabled");
inline const QString kFocused = QStringLiteral("AXFocused");
inline const QString kFocusedWindow = QStringLiteral("AXFocusedWindow");
inline const QString kFocusedWindowChanged = QStringLiteral("AXFocusedWindowChanged");
inline const QString kFrontmost = QStringLiteral("AXFrontmost");
inline const QString kFullScreen = QStringLiteral("AXFullScreen");
inline const QString kGroup = QStringLiteral("AXGroup");
inline const QString kIdentifier = QStringLiteral("AXIdentifier");
// Whether the element is not shown now (a browser's page of a tab in the background).
inline const QString kHidden = QStringLiteral("AXHidden");
// The elements an element stands for elsewhere in its tree (a browser tab's page).
inline const QString kLinkedUIElements = QStringLiteral("AXLinkedUIElements");
// A web page finished loading: its address and title are those it keeps.
inline const QString kLoadComplete = QStringLiteral("AXLoadComplete");
inline const QString kMain = QStringLiteral("AXMain");
inline const QString kMainWindowChanged = QStringLiteral("AXMainWindowChanged");
inline const QString kMenu = QStringLiteral("AXMenu");
inline const QString kMinimized = QStringLiteral("AXMinimized");
inline const QString kOutline = QStringLiteral("AXOutline");
inline const QString kParent = QStringLiteral("AXParent");
inline const QString kPick = QStringLiteral("AXPick");
inline const QString kPosition = QStringLiteral("AXPosition");
inline const QString kPress = QStringLiteral("AXPress");
inline const QString kRaise = QStringLiteral("AXRaise");
inline const QString kRole = QStringLiteral("AXRole");
inline const QString kRow = QStringLiteral("AXRow");
inline const QString kSelected = QStringLiteral("AXSelected");
// True while the element (a web page) is still loading.
inline const QString kElementBusy = QStringLiteral("AXElementBusy");
inline const QString kSize = QStringLiteral("AXSize");
inline const QString kStaticText = QStringLiteral("AXStaticText");
inline const QString kSubrole = QStringLiteral("AXSubrole");
inline const QString kTitle = QStringLiteral("AXTitle");
inline const QString kTitleChanged = QStringLiteral("AXTitleChanged");
inline const QString kUIElementDestroyed = QStringLiteral("AXUIElementDestroyed");
inline const QString kURL = QStringLiteral("AXURL");
inline const QString kValue = QStringLiteral("AXValue");
inline const QString kValueChanged = QStringLiteral("AXValueChanged");
inline const QString kWebArea = QStringLiteral("AXWebArea");
inline const QString kWindowCreated = QStringLiteral("AXWindowCreated");
inline const QString kWindowDeminiaturized = QStringLiteral("AXWindowDeminiaturized");
inline const QString kWindowMiniaturized = QStringLiteral("AXWindowMiniaturized");
inline const QString kWindowMoved = QStringLiteral("AXWindowMoved");
inline const QString kWindowResized = QStringLiteral("AXWindowResized");
inline const QString kWindows = QStringLiteral("AXWindows");

} // namespace quaymark::platform::ax
