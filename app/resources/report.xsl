<?xml version="1.0" encoding="UTF-8"?>
<!--
  The report page of one provider, made from its results document. Every value of the document
  reaches the page through xsl:value-of, as text: a name typed by the user can never become markup.
  Images are named by bare file names; the program serves them beside the page, and a report
  saved to a file shows its text and tables without them.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <xsl:apply-templates select="root"/>
  </xsl:template>

  <xsl:template match="root">
    <html>
      <head>
        <title>Quorvane Report</title>
        <style>
          body { background: #A5BCD9 url(bg_blue.gif); margin: 16px; }
          body { background-image: image-set(url(bg_blue.gif) 1x, url(bg_blue@2x.gif) 2x); }
          h1 { font: bold 20px "Palatino Linotype", serif; text-align: center; margin: 0; }
          /* Reports shown one after the other: a line and room between one and the next. */
          h1:not(:first-of-type) { border-top: 2px solid #4A6D99; margin-top: 28px; padding-top: 16px; }
          p.address { font: 12px Tahoma, Verdana, Helvetica, sans-serif; text-align: center; margin: 4px 0 0 0; }
          p.figure { font: 12px Tahoma, Verdana, Helvetica, sans-serif; max-width: 600px; margin: 4px 0 0 0; }
          h2 { font: bold 13px Tahoma, Verdana, Helvetica, sans-serif; margin: 0 0 4px 0; }
          table { border-collapse: collapse; }
          table.summary { width: 600px; margin: 0 auto; }
          th, td {
            font: 12px Tahoma, Verdana, Helvetica, sans-serif;
            padding: 3px 10px;
            text-align: left;
            background: url(bg_table_l.gif) left top repeat-y, url(bg_table_r.gif) right top repeat-y,
                        url(bg_table_c.gif);
            background-image: image-set(url(bg_table_l.gif) 1x, url(bg_table_l@2x.gif) 2x),
                              image-set(url(bg_table_r.gif) 1x, url(bg_table_r@2x.gif) 2x),
                              image-set(url(bg_table_c.gif) 1x, url(bg_table_c@2x.gif) 2x);
          }
          th { font-weight: bold; }
          div.gap { line-height: 0; }
          div.gap img { display: block; }
        </style>
      </head>
      <body>
        <h1>Quorvane Report for "<xsl:value-of select="@ipname"/>"</h1>
        <p class="address">IP address: <xsl:value-of select="@ip"/></p>
        <xsl:call-template name="gap"/>
        <xsl:call-template name="summary"/>
        <xsl:call-template name="gap"/>
        <xsl:call-template name="latency"/>
        <xsl:call-template name="gap"/>
        <xsl:call-template name="route"/>
        <xsl:call-template name="gap"/>
        <xsl:call-template name="bandwidth"/>
        <xsl:call-template name="gap"/>
        <xsl:choose>
          <xsl:when test="@streamtestres">
            <xsl:call-template name="stream"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="ports"/>
            <xsl:call-template name="gap"/>
            <xsl:call-template name="formats"/>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="summary">
    <table class="summary">
      <tr>
        <xsl:choose>
          <xsl:when test="@success = 'ok'">
            <td colspan="2" style="color: #046609">Congratulations, you are ready to stream with <xsl:value-of select="@ipname"/>!</td>
          </xsl:when>
          <xsl:when test="@success = 'failed'">
            <td colspan="2" style="color: #ff0000">Sorry, you are not ready to stream with <xsl:value-of select="@ipname"/>!</td>
          </xsl:when>
          <xsl:otherwise>
            <td colspan="2">Not all tests are completed. Streaming results cannot be displayed.</td>
          </xsl:otherwise>
        </xsl:choose>
      </tr>
      <xsl:if test="@success != 'uncompleted' and @patchartestres = 'ok'">
        <tr>
          <td>Required bandwidth: <xsl:value-of select="@rband"/> Kbps</td>
          <td>Achieved bandwidth: <span>
              <xsl:call-template name="colour">
                <xsl:with-param name="good" select="@step2res = 'ok'"/>
              </xsl:call-template>
              <xsl:if test="@abandatleast = '1'">at least </xsl:if>
              <xsl:value-of select="@aband"/>
            </span> Kbps</td>
        </tr>
      </xsl:if>
      <xsl:if test="@formatstestres = 'ok'">
        <tr>
          <td colspan="2">Formats availability: <xsl:choose>
              <xsl:when test="@formatres = 'ok'">
                <span style="color: #046609"> succeeded</span>
              </xsl:when>
              <xsl:when test="@formatres = 'failed'">
                <span style="color: #ff0000">selected formats are not available.</span>
              </xsl:when>
              <xsl:when test="@formatres = 'tcponlyok'">
                <span style="color: #046609">no formats selected. TCP streaming through 80 port is available</span>
              </xsl:when>
              <xsl:when test="@formatres = 'tcponlyfail'">
                <span style="color: #ff0000">no formats selected. TCP streaming through 80 port is not available</span>
              </xsl:when>
            </xsl:choose>
          </td>
        </tr>
      </xsl:if>
    </table>
  </xsl:template>

  <xsl:template name="latency">
    <h2>Latency test: <xsl:call-template name="stage-word">
        <xsl:with-param name="test" select="@pingtestres"/>
        <xsl:with-param name="log" select="@pinglogres"/>
      </xsl:call-template>
    </h2>
    <xsl:if test="@pingtestres = 'ok'">
      <table class="results">
        <tr><th>Sent</th><th>Received</th><th>Lost</th><th>Avg response time</th><th>Status</th></tr>
        <xsl:for-each select="ping">
          <tr>
            <td><xsl:value-of select="@send"/></td>
            <td><xsl:value-of select="@recv"/></td>
            <td><xsl:value-of select="@lost"/></td>
            <td><xsl:value-of select="@avg"/></td>
            <xsl:call-template name="status-cell"/>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="route">
    <h2>Bandwidth test (step 1): <xsl:call-template name="stage-word">
        <xsl:with-param name="test" select="@tracerttestres"/>
      </xsl:call-template>
    </h2>
    <xsl:if test="@tracerttestres = 'ok'">
      <table class="results">
        <tr><th>Hop</th><th>IP</th><th>Response Time</th><th>Status</th></tr>
        <xsl:for-each select="traceroute">
          <tr>
            <td><b><xsl:value-of select="@hop"/></b></td>
            <td><xsl:value-of select="@ip"/></td>
            <td><xsl:value-of select="@ms"/></td>
            <xsl:call-template name="status-cell"/>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="bandwidth">
    <h2>Bandwidth test (step 2): <xsl:call-template name="stage-word">
        <xsl:with-param name="test" select="@patchartestres"/>
        <xsl:with-param name="log" select="@step2res"/>
      </xsl:call-template>
    </h2>
    <xsl:if test="@patchartestres = 'ok'">
      <table class="results">
        <tr><th>Hop</th><th>IP</th><th>Required Bandwidth</th><th>Achieved Bandwidth</th><th>Status</th></tr>
        <xsl:for-each select="pathchar">
          <tr>
            <td><xsl:value-of select="@hop"/></td>
            <td><xsl:value-of select="@ip"/></td>
            <td><xsl:value-of select="@rband"/> Kbps</td>
            <td><xsl:if test="@atleast = '1'">at least </xsl:if><xsl:value-of select="@band"/> Kbps</td>
            <xsl:call-template name="status-cell"/>
          </tr>
        </xsl:for-each>
      </table>
      <xsl:for-each select="pathchar[@sizes]">
        <p class="figure">The achieved bandwidth is the capacity of the narrowest link on the path, as a line of
          equal speed both ways would have it: the slope of the round trip against the request size, taken from
          the shortest round trip of each of <xsl:value-of select="@sizes"/> sizes (<xsl:value-of select="@slope"/>
          µs per byte, fit <xsl:value-of select="@fit"/>). It is not the bandwidth that other traffic leaves free,
          it cannot tell a line's two directions apart, and a shaper that lets short bursts through at the line's
          rate is not seen.<xsl:if test="@atleast = '1'"> The path is faster than the series could resolve, so
          the figure is a lower bound.</xsl:if></p>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template name="ports">
    <h2>Ports probing: <xsl:call-template name="stage-word">
        <xsl:with-param name="test" select="@portstestres"/>
        <xsl:with-param name="log" select="@portlogres"/>
      </xsl:call-template>
    </h2>
    <xsl:if test="@portstestres = 'ok'">
      <table class="results">
        <tr><th>Port</th><th>Description</th><th>Type</th><th>Status</th>
          <xsl:if test="port/@service"><th>Service</th></xsl:if></tr>
        <!-- A restarted stage probed the same ports again: each attempt, beginning with the first
             port probed, is a group of its own. -->
        <xsl:variable name="first" select="port[1]/@number"/>
        <xsl:variable name="restarted" select="count(port[@number = $first]) &gt; 1"/>
        <xsl:for-each select="port">
          <xsl:if test="$restarted and @number = $first">
            <tr><th colspan="{4 + count(../port[@service][1])}">Attempt <xsl:value-of select="count(preceding-sibling::port[@number = $first]) + 1"/></th></tr>
          </xsl:if>
          <tr>
            <td><b><xsl:value-of select="@number"/></b></td>
            <td><xsl:value-of select="@name"/></td>
            <td><xsl:value-of select="@type"/></td>
            <xsl:call-template name="status-cell">
              <xsl:with-param name="value" select="@state"/>
            </xsl:call-template>
            <xsl:if test="../port/@service"><td><xsl:value-of select="@service"/></td></xsl:if>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- A stream address's check, in the place of the ports and formats. -->
  <xsl:template name="stream">
    <h2>Stream check: <xsl:choose>
        <xsl:when test="@streamtestres = 'ok' and stream/@status = 'OK'">
          <xsl:call-template name="word"><xsl:with-param name="text" select="'succeeded'"/></xsl:call-template>
        </xsl:when>
        <xsl:when test="@streamtestres = 'ok'">
          <xsl:call-template name="word"><xsl:with-param name="text" select="'failed'"/></xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="stage-word"><xsl:with-param name="test" select="@streamtestres"/></xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </h2>
    <xsl:for-each select="stream">
      <table class="results">
        <tr><th>Address</th><th>Protocol</th><th>Answer</th><th>Status</th></tr>
        <tr>
          <td><xsl:value-of select="@url"/></td>
          <td><b><xsl:value-of select="@protocol"/></b></td>
          <td><xsl:value-of select="@answer"/><xsl:if test="@error != ''"><xsl:if test="@answer != ''">; </xsl:if><xsl:value-of select="@error"/></xsl:if></td>
          <xsl:call-template name="status-cell"/>
        </tr>
        <xsl:for-each select="../detail">
          <tr><td colspan="4"><xsl:value-of select="@text"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:for-each>
    <xsl:if test="variant">
      <xsl:call-template name="gap"/>
      <table class="results">
        <tr><th>Declared bandwidth</th><th>Resolution</th><th>Sustained rate</th><th>First byte</th>
          <th>Start-up</th><th>Segments</th><th>Status</th></tr>
        <xsl:for-each select="variant">
          <tr>
            <td><b><xsl:value-of select="@bandwidth"/> bit/s</b></td>
            <td><xsl:value-of select="@resolution"/></td>
            <td><xsl:if test="@rate != ''"><xsl:value-of select="@rate"/> bit/s</xsl:if><xsl:if test="@error != ''"><xsl:text> </xsl:text><xsl:value-of select="@error"/></xsl:if></td>
            <td><xsl:if test="@ttfb != ''"><xsl:value-of select="@ttfb"/> ms</xsl:if></td>
            <td><xsl:if test="@startup != ''"><xsl:value-of select="@startup"/> ms</xsl:if></td>
            <td><xsl:value-of select="@segments"/></td>
            <xsl:call-template name="status-cell"/>
          </tr>
        </xsl:for-each>
      </table>
      <p class="address">A variant plays when its sustained rate is at least 1.2 times its declared bandwidth.</p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="formats">
    <h2>Formats probing: <xsl:choose>
        <xsl:when test="@formatstestres = 'undone'">Not all tests are completed. Results cannot be displayed.</xsl:when>
        <xsl:when test="@formatstestres = 'ok'">
          <xsl:choose>
            <xsl:when test="@formatslog = 'failed'">
              <xsl:call-template name="word"><xsl:with-param name="text" select="'failed'"/></xsl:call-template>
            </xsl:when>
            <xsl:when test="@formatslog = 'ok'">
              <xsl:call-template name="word"><xsl:with-param name="text" select="'succeeded'"/></xsl:call-template>
            </xsl:when>
            <xsl:when test="@formatslog = 'nores'">No formats selected.</xsl:when>
          </xsl:choose>
        </xsl:when>
      </xsl:choose>
    </h2>
    <xsl:if test="@formatstestres = 'ok' and (@formatslog = 'ok' or @formatslog = 'failed')">
      <table class="results">
        <tr><th>Format</th><th>Availability criteria</th><th>Availability</th><th>Status</th></tr>
        <xsl:for-each select="format">
          <tr>
            <td><b><xsl:value-of select="@name"/></b></td>
            <td><xsl:value-of select="@criteria"/></td>
            <td><xsl:value-of select="@avail"/></td>
            <xsl:call-template name="status-cell"/>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- The word after a section's heading: how the stage ended and, for a stage that ran to its
       end, whether it met its pass mark (log). -->
  <xsl:template name="stage-word">
    <xsl:param name="test"/>
    <xsl:param name="log" select="'ok'"/>
    <xsl:variable name="text">
      <xsl:choose>
        <xsl:when test="$test = 'undone'">not performed</xsl:when>
        <xsl:when test="$test = 'cancel'">cancelled</xsl:when>
        <xsl:when test="$test = 'failed'">failed</xsl:when>
        <xsl:when test="$test = 'ok' and $log = 'ok'">succeeded</xsl:when>
        <xsl:when test="$test = 'ok' and $log = 'failed'">failed</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($text) != ''">
      <xsl:call-template name="word"><xsl:with-param name="text" select="string($text)"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="word">
    <xsl:param name="text"/>
    <span>
      <xsl:attribute name="style">
        <xsl:choose>
          <xsl:when test="$text = 'succeeded'">color: #046609</xsl:when>
          <xsl:when test="$text = 'failed'">color: #ff0000</xsl:when>
          <xsl:when test="$text = 'cancelled'">color: #914E00</xsl:when>
          <xsl:otherwise>color: #000000</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:value-of select="$text"/>
    </span>
  </xsl:template>

  <!-- A table's "Status" cell: green for a good outcome, red for a bad one. -->
  <xsl:template name="status-cell">
    <xsl:param name="value" select="@status"/>
    <td>
      <xsl:choose>
        <xsl:when test="$value = 'OK' or $value = 'Opened'">
          <xsl:attribute name="style">color: #046609</xsl:attribute>
        </xsl:when>
        <xsl:when test="$value = 'Failed' or $value = 'Closed' or $value = 'Timeout'">
          <xsl:attribute name="style">color: #ff0000</xsl:attribute>
        </xsl:when>
      </xsl:choose>
      <xsl:value-of select="$value"/>
    </td>
  </xsl:template>

  <xsl:template name="colour">
    <xsl:param name="good"/>
    <xsl:attribute name="style">
      <xsl:choose>
        <xsl:when test="$good">color: #046609</xsl:when>
        <xsl:otherwise>color: #ff0000</xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>

  <xsl:template name="gap">
    <div class="gap"><img src="spacer.gif" alt="" width="1" height="14"/></div>
  </xsl:template>
</xsl:stylesheet>
