#pragma once

class QScrollArea;

namespace quaymark {

class PanelListScrollSpy;
class PanelPageTransition;

// Hands the vertical list's scroll view to the page transition, and its clip view with a clamping
// scroll handler to the scroll spy, which recomputes whenever the list scrolls or its content
// changes height. Neither keeps the scroll view alive.
namespace PanelListScrollAttachment {
void attach(QScrollArea* scrollView, PanelPageTransition& transition, PanelListScrollSpy& spy);
// Scrolls so that the document y is at the top, kept within 0 ... (content height − visible
// height); answers the y used.
double scroll(QScrollArea* scrollView, double documentY);
} // namespace PanelListScrollAttachment

} // namespace quaymark
