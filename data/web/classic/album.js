// <%title%>: the photo pages go on by themselves while "#play" is in the address.
(function () {
  "use strict";
  function start() {
    var body = document.body;
    if (!body || !body.classList.contains("photo")) {
      return;
    }
    var next = document.getElementById("next");
    var button = document.getElementById("play");
    var playing = window.location.hash === "#play";
    var timer = null;
    function schedule() {
      var speed = parseInt(body.getAttribute("data-speed"), 10) || 5000;
      timer = window.setTimeout(function () {
        window.location.href = next.getAttribute("href") + "#play";
      }, speed);
    }
    function show() {
      button.textContent = playing ? "停止播放" : "自动播放";
    }
    button.addEventListener("click", function () {
      playing = !playing;
      if (playing) {
        schedule();
      } else if (timer !== null) {
        window.clearTimeout(timer);
        timer = null;
      }
      show();
    });
    if (playing) {
      schedule();
    }
    show();
  }
  document.addEventListener("DOMContentLoaded", start);
})();
