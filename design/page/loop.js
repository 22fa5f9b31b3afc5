/* The designer page: the closed loop, the model run with the design as edited, its recorded
 * signals drawn against time one panel per recorded port as `trapeze run --plot` draws them,
 * the run before drawn faintly behind; and the design exported as a download. */
"use strict";

Design.loop = (function () {
  var colours = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"];

  function traces(result, panel, faint) {
    return panel.columns.map(function (column, k) {
      return { x: result.values[1], y: result.values[column], mode: "lines",
               name: (faint ? "before: " : "") + result.columns[column], showlegend: !faint,
               opacity: faint ? 0.35 : 1, hoverinfo: faint ? "skip" : undefined,
               line: { color: colours[k % colours.length], width: faint ? 1.5 : 2, dash: faint ? "dot" : "solid" } };
    });
  }

  /* The previous run's panel of the same title, when it had one. */
  function previousPanel(previous, title) {
    if (!previous || !previous.panels) return null;
    return previous.panels.filter(function (panel) { return panel.title === title; })[0] || null;
  }

  function draw(where, result, previous) {
    where.textContent = "";
    (result.panels || []).forEach(function (panel, p) {
      var div = document.createElement("div");
      div.className = "loop-panel";
      div.id = "loop-panel-" + p;
      where.appendChild(div);
      var before = previousPanel(previous, panel.title);
      var data = (before ? traces(previous, before, true) : []).concat(traces(result, panel, false));
      Plotly.react(div, data, { title: { text: panel.title, font: { size: 13 }, x: 0.02 },
                                margin: { l: 50, r: 10, t: 30, b: 36 }, xaxis: { title: { text: "time" } },
                                legend: { orientation: "h", y: -0.3 } },
                   { displayModeBar: false, responsive: true });
    });
  }

  /* Offers each file for download under its name. */
  function download(files) {
    files.forEach(function (file) {
      var link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([file.text], { type: "text/plain" }));
      link.download = file.name;
      document.body.appendChild(link);
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
    });
  }

  return { draw: draw, download: download };
})();
