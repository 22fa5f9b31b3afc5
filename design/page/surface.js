/* The designer page: the control surface as a heat map with contours over two inputs (a curve
 * over one), the points where no rule fires marked; a click moves the rule view's point. */
"use strict";

Design.surface = (function () {
  function gapTrace(surface) {
    var xs = [], ys = [];
    surface.z.forEach(function (row, k) {
      row.forEach(function (value, i) {
        if (value === null) { xs.push(surface.x.values[i]); ys.push(surface.y.values[k]); }
      });
    });
    return { x: xs, y: ys, type: "scatter", mode: "markers", name: "no rule fires", hoverinfo: "skip",
             marker: { symbol: "x", size: 6, color: "#000" } };
  }

  function markTrace(point) {
    return { x: [point[0]], y: [point[1]], type: "scatter", mode: "markers", name: "rule view", hoverinfo: "skip",
             marker: { symbol: "circle-open", size: 14, color: "#fff", line: { width: 3 } } };
  }

  function draw(element, surface, output, point, onPoint) {
    var traces, layout = { margin: { l: 56, r: 10, t: 10, b: 44 }, showlegend: false,
                           xaxis: { title: { text: surface.x.input } } };
    if (surface.y === null) {
      traces = [{ x: surface.x.values, y: surface.z, type: "scatter", mode: "lines", name: output }];
      layout.yaxis = { title: { text: output } };
    } else {
      traces = [{ x: surface.x.values, y: surface.y.values, z: surface.z, type: "contour", name: output,
                  coloring: "heatmap", connectgaps: false, colorscale: "Viridis",
                  contours: { showlines: true, showlabels: true, labelfont: { size: 10, color: "#fff" } },
                  colorbar: { title: { text: output, side: "right" } },
                  hovertemplate: surface.x.input + " %{x}<br>" + surface.y.input + " %{y}<br>" + output + " %{z}<extra></extra>" },
                gapTrace(surface), markTrace(point)];
      layout.yaxis = { title: { text: surface.y.input } };
    }
    Plotly.react(element, traces, layout, { displayModeBar: false, responsive: true });
    if (!element.listening) {
      element.on("plotly_click", function (event) {
        var hit = event.points[0];
        if (hit && element.onPoint) element.onPoint(hit.x, hit.y);
      });
      element.listening = true;
    }
    element.onPoint = onPoint;
  }

  return { draw: draw };
})();
