const chrome = Application("Google Chrome");
if (!chrome.running()) {
  JSON.stringify([]);
} else {
  const clip = value => {
    const text = value == null ? "" : String(value);
    return text.length > 600 ? text.slice(0, 600) : text;
  };
  const text = value => value == null ? "" : String(value);
  const mediaScript = `(() => {
    const metadata = navigator.mediaSession && navigator.mediaSession.metadata;
    const mediaElements = Array.from(document.querySelectorAll("audio,video"));
    const recentMedia = mediaElements.some(element => {
      const currentTime = Number(element.currentTime) || 0;
      const duration = Number(element.duration) || 0;
      const readyState = Number(element.readyState) || 0;
      return readyState > 0 && (currentTime > 0 || duration > 0);
    });
    const playingCount = mediaElements.filter(element =>
      !element.paused &&
      !element.ended &&
      Number(element.readyState) > 0
    ).length;
    return JSON.stringify({
      documentTitle: document.title || "",
      mediaTitle: metadata && metadata.title ? String(metadata.title) : "",
      mediaArtist: metadata && metadata.artist ? String(metadata.artist) : "",
      mediaAlbum: metadata && metadata.album ? String(metadata.album) : "",
      playingCount,
      hasRecentMedia: recentMedia
    });
  })();`;

  JSON.stringify(chrome.windows().map(window => {
    const activeIndex = Number(window.activeTabIndex());
    const tab = window.tabs()[activeIndex - 1];
    let media = null;
    try {
      media = JSON.parse(tab.execute({ javascript: mediaScript }) || "{}");
    } catch (error) {
      media = null;
    }
    return {
      chromeWindowID: String(window.id()),
      index: Number(window.index()),
      activeTabIndex: activeIndex,
      activeTitle: clip(window.activeTab().title()),
      bounds: window.bounds(),
      tabs: [{
        chromeTabID: String(tab.id()),
        index: activeIndex,
        title: clip(tab.title()),
        url: text(tab.url()),
        media
      }]
    };
  }));
}