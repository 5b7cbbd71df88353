#!/usr/bin/python3
"""A stand-in for the Clustal Omega web form on 127.0.0.1, aligning with the local clustalo.

Prints its port on the first line of stdout. One switch (argv[1]) changes its behaviour:
ok, error (clustalo fails, HTTP 500), stall, drop, shuffle, rename, one (one pre), three (three pre),
slow, again (the form page instead of a result), echo (the rows sent, unaligned, as ClustalW text).
"""
import html
import http.server
import itertools
import subprocess
import sys
import threading
import urllib.parse

MODE = sys.argv[1] if len(sys.argv) > 1 else "ok"
DELAY = {"slow": 1.5}.get(MODE, 0.2)
JOBS = {}
LOCK = threading.Lock()
COUNTER = itertools.count(1)

BANNER = b'<div style="background:#2b7bb9;color:white;height:120px;font:24px sans-serif;padding:16px">Clustal Omega stand-in</div>'
FORM = b"""<!DOCTYPE html><html><head><title>Clustal Omega</title></head>
<body style="margin:0">""" + BANNER + b"""
<form method="post" action="/Tools/services/web_clustalo/toolform.ebi">
<textarea name="sequence" rows="6" cols="60"></textarea>
<select name="stype"><option>protein</option><option>DNA</option><option>RNA</option></select>
<select name="stype"><option>protein</option><option>DNA</option><option>RNA</option></select>
<input type="hidden" name="tool" value="clustalo">
<input type="submit" name="reset" value="Other">
<input type="submit" name="submit" value="Submit">
</form></body></html>"""


def run_job(job, sequence, stype):
    seqtype = {"protein": "Protein", "RNA": "RNA"}.get(stype, "DNA")
    args = ["clustalo", "-i", "-", "--outfmt=clu", "--threads=1", "--seqtype=" + seqtype]
    if MODE == "shuffle":
        args.append("--output-order=tree-order")
    if MODE == "error":
        args = ["clustalo", "-i", "-", "--outfmt=nonesuch"]
    if MODE == "echo":
        rows = [r.split("\n", 1) for r in sequence.replace("\r", "").split(">")[1:]]
        width = max(len(r[1].replace("\n", "")) for r in rows)
        out = "CLUSTAL O(1.2.4) multiple sequence alignment\n\n\n"
        for name, residues in rows:
            out += "%-6s %s\n" % (name, residues.replace("\n", "").ljust(width, "-"))
        with LOCK:
            JOBS[job] = (0, out)
        return
    p = subprocess.run(args, input=sequence.encode(), capture_output=True)
    out = p.stdout.decode()
    if p.returncode == 0 and MODE in ("drop", "rename"):
        lines = out.split("\n")
        if MODE == "drop":
            lines = [l for l in lines if not l.startswith("0 ")]
        else:
            lines = ["x" + l[1:] if l.startswith("0 ") else l for l in lines]
        out = "\n".join(lines)
    with LOCK:
        JOBS[job] = (p.returncode, out)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, code, body, headers=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, where):
        self.send(303, b"", [("Location", where)])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        job = query.get("jobId", [""])[0]
        if url.path == "/Tools/msa/clustalo/":
            self.send(200, FORM)
        elif url.path == "/Tools/services/web_clustalo/status":
            with LOCK:
                done = JOBS.get(job)
            if done is None or MODE == "stall":
                page = '<html><head><meta http-equiv="refresh" content="%s"></head><body style="margin:0">%s Running</body></html>'
                self.send(200, (page % (DELAY, BANNER.decode())).encode())
            else:
                self.redirect("/Tools/services/web/toolresult.ebi?jobId=" + job)
        elif url.path == "/Tools/services/web/toolresult.ebi":
            with LOCK:
                code, out = JOBS.get(job, (1, ""))
            if code != 0:
                self.send(500, b"<html><body>Internal error</body></html>")
                return
            aln = "<pre>" + html.escape(out) + "</pre>"
            summary = "<pre>Job " + html.escape(job) + " finished</pre>"
            if MODE == "one":
                body = aln
            elif MODE == "three":
                body = summary + aln + "<pre>tail</pre>"
            else:
                body = summary + aln
            self.send(200, ("<html><body>" + body + "</body></html>").encode())
        else:
            self.send(404, b"<html><body>Not found</body></html>")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)
        if MODE == "again":
            self.redirect("/Tools/msa/clustalo/")
            return
        if form.get("submit") != ["Submit"] or form.get("tool") != ["clustalo"]:
            self.send(400, b"<html><body>Bad form</body></html>")
            return
        stypes = form.get("stype", ["DNA"])
        job = "clustalo-R%d" % next(COUNTER)
        print("job %s stype=%s" % (job, ",".join(stypes)), file=sys.stderr, flush=True)
        threading.Thread(target=run_job, args=(job, form.get("sequence", [""])[0], stypes[0]), daemon=True).start()
        self.redirect("/Tools/services/web_clustalo/status?jobId=" + job)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
